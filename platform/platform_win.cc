// The platform module for Windows: wide-character environment, the profile
// folder as home, the shell's desktop folder and ShellExecuteW for opening.
#include "platform/windows_api.h"
#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace sorune::platform {

namespace {

constexpr int kCsidlDesktopDirectory = 16;  // CSIDL_DESKTOPDIRECTORY
constexpr int kCsidlProfile = 40;           // CSIDL_PROFILE

// SHGetFolderPathW looked up at run time, so that a system without it (or
// without the shell library) just gives no answer. Returns "" on any failure.
std::string shell_folder(int csidl) {
  using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shell == nullptr) return "";
  auto fn = reinterpret_cast<GetFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  std::string answer;
  wchar_t buf[MAX_PATH] = {};
  // No owner window, no access token, flags 0: the folder's current location.
  if (fn != nullptr && fn(nullptr, csidl, nullptr, 0, buf) == 0 && buf[0] != L'\0') {
    buf[MAX_PATH - 1] = L'\0';
    answer = from_wide(buf);
  }
  FreeLibrary(shell);
  return answer;
}

}  // namespace

std::optional<std::string> env(const char* name) {
  const std::wstring wide_name = to_wide(name);
  // The value may change between the two calls: retry while it grows.
  std::vector<wchar_t> buf(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buf.size()) return from_wide(buf.data());
    buf.resize(n);  // n is the size needed, terminator included
  }
  return std::nullopt;
}

std::string home_dir() {
  for (const char* name : {"SORUNE_HOME", "USERPROFILE"}) {
    std::optional<std::string> value = env(name);
    if (value && !value->empty()) return *value;
  }
  std::string profile = shell_folder(kCsidlProfile);
  return profile.empty() ? "." : profile;
}

std::string exe_path() {
  // The path may be longer than MAX_PATH: grow the buffer until it fits.
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return from_wide(buf.data());
    if (buf.size() >= 32768) return "";
    buf.resize(buf.size() * 2);
  }
}

std::string shell_desktop_dir() { return shell_folder(kCsidlDesktopDirectory); }

bool is_hidden_file(const std::string& path) {
  const std::wstring wide = files::to_path(path).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

void open_default(const std::string& path) {
  if (path.empty()) return;
  std::wstring wide = files::to_path(path).wstring();
  // The shell asks for COM on the calling thread; pair a successful
  // initialisation with its release and carry on when COM was already set up.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // No verb: the default one, as a double-click in the file manager does.
  ShellExecuteW(nullptr, nullptr, wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace sorune::platform
