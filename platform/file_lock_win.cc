// The file lock on Windows: a byte-range lock (LockFileEx) on a handle that
// started programs do not inherit. The handle shares reading and writing,
// so a virus scanner or a backup opening the file never looks like another
// holder; deleting it is refused while it is held.
#include "platform/windows_api.h"

#include <system_error>

#include "platform/file_lock.h"
#include "platform/path_text.h"

namespace sorune::platform {

FileLock::FileLock(const std::string& path, LockWait wait, LockShare share) {
  // No security attributes: the handle is not inheritable. A folder in the
  // file's place fails to open (access denied), as on the other systems.
  HANDLE h = CreateFileW(files::to_path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateFileW");
  OVERLAPPED at{};
  // On a handle opened for plain (not overlapped) use, a lock without
  // LOCKFILE_FAIL_IMMEDIATELY returns only once it is held.
  const DWORD kind = share == LockShare::shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
  const DWORD how = wait == LockWait::until_free ? kind : kind | LOCKFILE_FAIL_IMMEDIATELY;
  if (LockFileEx(h, how, 0, 1, 0, &at)) {
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return;
  }
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (err != ERROR_LOCK_VIOLATION) throw std::system_error(static_cast<int>(err), std::system_category(), "LockFileEx");
}

FileLock::~FileLock() {
  // Closing the handle releases its locks.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace sorune::platform
