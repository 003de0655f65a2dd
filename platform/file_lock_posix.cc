// The file lock over flock(2) (Linux, macOS and other POSIX systems). A
// flock belongs to the open file, not to the process as a fcntl lock does,
// so no other descriptor of the same file can drop it by being closed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/path_text.h"

namespace sorune::platform {

namespace {

[[noreturn]] void fail(int err, const char* what) { throw std::system_error(err, std::generic_category(), what); }

}  // namespace

FileLock::FileLock(const std::string& path, LockWait wait, LockShare share) {
  // Read access is enough to lock, so a lock file made read-only still
  // serves. O_NONBLOCK keeps a FIFO put in its place from hanging the open;
  // O_CLOEXEC keeps the lock out of the pages' browser.
  const int fd = ::open(files::to_path(path).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) fail(errno, "open");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    fail(err, "fstat");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "open");
  }
  // For its user only, whatever the umask or an earlier version made it.
  if ((st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
  const int kind = share == LockShare::shared ? LOCK_SH : LOCK_EX;
  const int how = wait == LockWait::until_free ? kind : kind | LOCK_NB;
  int rc;
  // A signal may cut a wait short; the wait goes on.
  while ((rc = ::flock(fd, how)) != 0 && errno == EINTR) {
  }
  if (rc == 0) {
    handle_ = fd;
    return;
  }
  const int err = errno;
  ::close(fd);
  if (err != EWOULDBLOCK) fail(err, "flock");
}

FileLock::~FileLock() {
  // Closing the only descriptor of the open file releases the lock.
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

}  // namespace sorune::platform
