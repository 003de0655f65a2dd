// The message box on Windows: MessageBoxW without an owner window, top-most
// and brought to the foreground, since the program has no window of its own.
#include "platform/windows_api.h"

#include "platform/message_box.h"
#include "platform/wide_text.h"

namespace sorune::platform {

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
