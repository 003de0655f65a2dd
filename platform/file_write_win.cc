// Flushed writes over CreateFileW, FlushFileBuffers and MoveFileExW with
// MOVEFILE_WRITE_THROUGH, which returns only once the move is on the disk.
// Files are made with no security attributes: they inherit the access of
// their folder (see owner_only.h).
#include "platform/windows_api.h"

#include <algorithm>

#include "platform/file_write.h"
#include "platform/verbatim_path_win.h"

namespace sorune::platform {

namespace {

std::error_code last_error() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

std::error_code write_fully(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

std::error_code write_flushed(const std::string& path, std::string_view bytes) {
  const std::wstring wide = verbatim_path(path);
  // CREATE_ALWAYS empties a file standing there.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  std::error_code ec = write_fully(h, bytes);
  if (!ec && !FlushFileBuffers(h)) ec = last_error();
  if (!CloseHandle(h) && !ec) ec = last_error();
  if (ec) DeleteFileW(wide.c_str());
  return ec;
}

std::error_code replace_flushed(const std::string& from, const std::string& to) {
  const std::wstring wide_from = verbatim_path(from);
  const std::wstring wide_to = verbatim_path(to);
  if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return last_error();
}

void flush_folder(const std::string&) {}

std::error_code append_once(const std::string& path, std::string_view bytes) {
  const std::wstring wide = verbatim_path(path);
  // Append access alone: every write goes to the end of the file as a
  // whole, also while another process appends.
  HANDLE h = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  std::error_code ec = write_fully(h, bytes);
  if (!CloseHandle(h) && !ec) ec = last_error();
  return ec;
}

std::error_code try_room(const std::string& path, std::uintmax_t bytes) {
  const std::wstring wide = verbatim_path(path);
  // Removed when closed, whatever happens in between.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  // Setting the end allocates the room on NTFS and FAT, and fails as a
  // write would when the disk or the quota has none.
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(bytes);
  std::error_code ec;
  if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) ec = last_error();
  CloseHandle(h);
  return ec;
}

}  // namespace sorune::platform
