// Renames without replacing, over MoveFileExW (which without
// MOVEFILE_REPLACE_EXISTING refuses an existing target), and the Windows
// error codes behind a failed file operation.
#include "platform/windows_api.h"

#include "platform/file_move.h"
#include "platform/path_text.h"
#include "platform/verbatim_path_win.h"

namespace sorune::platform {

FileTrouble trouble_of(const std::error_code& ec) {
  if (!ec) return FileTrouble::none;
  // std::filesystem reports some failures as errno values.
  if (ec.category() == std::generic_category()) return internal::trouble_of_errno(ec.value());
  // The category has to be settled before this switch because the numbers overlap: 17 is EEXIST as
  // an errno but ERROR_NOT_SAME_DEVICE as a Win32 code.
  switch (static_cast<DWORD>(ec.value())) {
    case ERROR_FILE_NOT_FOUND:
      return FileTrouble::gone;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return FileTrouble::exists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileTrouble::held;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FileTrouble::denied;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return FileTrouble::name_too_long;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return FileTrouble::not_a_folder;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileTrouble::disk_full;
    case ERROR_NOT_SAME_DEVICE:
      return FileTrouble::other_volume;
    default:
      return FileTrouble::other;
  }
}

std::wstring verbatim_path(const std::string& path) {
  std::wstring wide = files::to_path(path).make_preferred().wstring();
  if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  if (wide.rfind(L"\\\\", 0) == 0 && wide.rfind(L"\\\\?\\", 0) != 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return wide;
}

FileTrouble rename_no_replace(const std::string& from, const std::string& to, std::error_code& ec) {
  ec.clear();
  const std::wstring wide_from = verbatim_path(from);
  const std::wstring wide_to = verbatim_path(to);
  // Written through: the move is on the disk when the call returns.
  if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) return FileTrouble::none;
  const DWORD err = GetLastError();
  ec = std::error_code(static_cast<int>(err), std::system_category());
  // A missing target folder also reads as "path not found"; only a missing
  // source is "gone".
  if (err == ERROR_PATH_NOT_FOUND && GetFileAttributesW(wide_from.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return FileTrouble::gone;
  }
  return trouble_of(ec);
}

bool create_new_file(const std::string& path) {
  const std::wstring wide = verbatim_path(path);
  // CREATE_NEW checks and creates in one step, so when two processes race for one name, only one
  // gets a handle.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace sorune::platform
