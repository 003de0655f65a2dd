// The message box on Windows: MessageBoxW without an owner window, top-most
// and brought to the foreground, since the program has no window of its own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/message_box.h"

namespace sorune::platform {

namespace {

std::wstring to_wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

bool show_message_box(const std::string& text, const std::string& title, bool error) {
  std::wstring wtext = to_wide(text);
  std::wstring wtitle = to_wide(title);
  UINT flags = MB_OK | MB_TOPMOST | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION);
  // A closed box answers with its button's id; a failure is 0, or -1 when the
  // dialog itself could not be made (no window station, as in Wine without
  // a display).
  return MessageBoxW(nullptr, wtext.c_str(), wtitle.c_str(), flags) > 0;
}

}  // namespace sorune::platform
