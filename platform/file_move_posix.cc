// Renames without replacing, over POSIX calls: renameat2 with
// RENAME_NOREPLACE on Linux, renamex_np with RENAME_EXCL on macOS, and a
// look before the rename where the file system has neither.
#include "platform/file_move.h"

#include "platform/file_write.h"
#include "platform/path_text.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sorune::platform {

namespace {

bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// 0, or the errno of an atomic no-replace rename; ENOSYS/EINVAL/ENOTSUP when
// the system or the file system offers none.
int atomic_rename(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
#elif defined(__APPLE__)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return 0;
  return errno;
#else
  return ENOSYS;
#endif
}

}  // namespace

FileTrouble trouble_of(const std::error_code& ec) {
  if (!ec) return FileTrouble::none;
  if (ec.category() != std::generic_category() && ec.category() != std::system_category()) return FileTrouble::other;
  return internal::trouble_of_errno(ec.value());
}

FileTrouble rename_no_replace(const std::string& from, const std::string& to, std::error_code& ec) {
  ec.clear();
  int err = atomic_rename(from, to);
  if (err == ENOSYS || err == EINVAL || err == ENOTSUP) {
    // No atomic form here: look, then rename. Two processes racing for one
    // target within this gap is the one case this cannot rule out.
    err = present(to) ? EEXIST : (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
  }
  if (err == 0) {
    // The move is on the disk before anyone is told it happened: the new
    // entry and the removed one, so that a power cut leaves the file in one
    // of the two places, not in none or both.
    flush_folder_of(to);
    if (files::to_path(from).parent_path() != files::to_path(to).parent_path()) flush_folder_of(from);
    return FileTrouble::none;
  }
  ec = std::error_code(err, std::generic_category());
  // ENOENT also stands for a missing target folder: only a missing source is
  // "gone".
  if (err == ENOENT && present(from)) return FileTrouble::not_a_folder;
  return trouble_of(ec);
}

bool create_new_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);  // a umask that took the owner's bits too
  ::close(fd);
  return true;
}

}  // namespace sorune::platform
