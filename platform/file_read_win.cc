// Regular-file reads over CreateFileW: only a handle of the disk type that
// is not a folder is read, so a device name or a pipe is refused. Shares
// reading, writing and deleting, as the C runtime's reads did, so a file
// another program has open can still be read.
#include "platform/windows_api.h"

#include <algorithm>

#include "platform/file_read.h"
#include "platform/verbatim_path_win.h"

namespace sorune::platform {

namespace {

std::error_code last_error() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

}  // namespace

FileRead read_regular(const std::string& path, std::uintmax_t limit, std::string& bytes) {
  FileRead result;
  bytes.clear();
  const std::wstring wide = verbatim_path(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    result.error = last_error();
    return result;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result.not_regular = true;
    result.error = std::error_code(ERROR_INVALID_FUNCTION, std::system_category());
    CloseHandle(h);
    return result;
  }
  result.size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (result.size > limit) {
    // Too large to be what it should be: not read at all.
    result.more = true;
    CloseHandle(h);
    return result;
  }
  bytes.reserve(static_cast<std::size_t>(result.size));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      result.error = last_error();
      break;
    }
    if (n == 0) break;
    const std::uintmax_t room = limit - bytes.size();
    if (n > room) {
      bytes.append(buf, static_cast<std::size_t>(room));
      result.more = true;
      break;
    }
    bytes.append(buf, n);
  }
  CloseHandle(h);
  return result;
}

}  // namespace sorune::platform
