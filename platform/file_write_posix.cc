// Flushed writes over open(2), fsync(2) and rename(2). On macOS fsync only
// hands the data to the drive, whose own cache a power cut may lose; there
// F_FULLFSYNC asks the drive to write it out.
#include "platform/file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/path_text.h"

namespace sorune::platform {

namespace {

constexpr mode_t kFileMode = 0600;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

int flush_fd(int fd) {
#if defined(__APPLE__)
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}

// Writes all of `bytes`, going on after a short write or a signal.
std::error_code write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Opens `path` for writing with `flags`: only a regular file (O_NONBLOCK
// keeps a FIFO put there from hanging the open), narrowed to 0600.
int open_regular(const std::string& path, int flags, std::error_code& ec) {
  const int fd = ::open(files::to_path(path).c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kFileMode);
  if (fd < 0) {
    ec = last_error();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ec = std::error_code(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::generic_category());
    ::close(fd);
    return -1;
  }
  if ((st.st_mode & 0777) != kFileMode) ::fchmod(fd, kFileMode);
  return fd;
}

}  // namespace

std::error_code write_flushed(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  const int fd = open_regular(path, O_CREAT | O_TRUNC | O_NOFOLLOW, ec);
  if (fd < 0) return ec;
  ec = write_fully(fd, bytes);
  if (!ec && flush_fd(fd) != 0) ec = last_error();
  if (::close(fd) != 0 && !ec) ec = last_error();
  if (ec) ::unlink(files::to_path(path).c_str());
  return ec;
}

std::error_code replace_flushed(const std::string& from, const std::string& to) {
  if (::rename(files::to_path(from).c_str(), files::to_path(to).c_str()) != 0) return last_error();
  flush_folder_of(to);
  return {};
}

void flush_folder(const std::string& path) {
  const int fd = ::open(files::to_path(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  flush_fd(fd);
  ::close(fd);
}

std::error_code append_once(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  const int fd = open_regular(path, O_CREAT | O_APPEND, ec);
  if (fd < 0) return ec;
  // One write call: O_APPEND places it at the end as a whole.
  ec = write_fully(fd, bytes);
  if (::close(fd) != 0 && !ec) ec = last_error();
  return ec;
}

std::error_code try_room(const std::string& path, std::uintmax_t bytes) {
  std::error_code ec;
  const int fd = open_regular(path, O_CREAT | O_TRUNC | O_NOFOLLOW, ec);
  if (fd < 0) return ec;
  // Written out rather than reserved: every file system (and a quota)
  // counts written bytes, while not all of them can reserve room.
  const std::string zeros(64 * 1024, '\0');
  while (!ec && bytes > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, zeros.size()));
    ec = write_fully(fd, std::string_view(zeros.data(), n));
    bytes -= n;
  }
  ::close(fd);
  ::unlink(files::to_path(path).c_str());
  return ec;
}

}  // namespace sorune::platform
