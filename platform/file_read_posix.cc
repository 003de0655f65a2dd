// Regular-file reads over open(2) with O_NONBLOCK, which returns at once
// for a named pipe that no one writes to, and fstat(2) before the first
// read.
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/path_text.h"

namespace sorune::platform {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

}  // namespace

FileRead read_regular(const std::string& path, std::uintmax_t limit, std::string& bytes) {
  FileRead result;
  bytes.clear();
  const int fd = ::open(files::to_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.error = last_error();
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = last_error();
  } else if (!S_ISREG(st.st_mode)) {
    result.not_regular = true;
    result.error = std::error_code(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::generic_category());
  }
  if (result.error) {
    ::close(fd);
    return result;
  }
  // A regular file never blocks; the flag is dropped all the same.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  result.size = static_cast<std::uintmax_t>(std::max<off_t>(st.st_size, 0));
  if (result.size > limit) {
    // Too large to be what it should be: not read at all.
    result.more = true;
    ::close(fd);
    return result;
  }
  bytes.reserve(static_cast<std::size_t>(result.size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = last_error();
      break;
    }
    if (n == 0) break;
    const std::uintmax_t room = limit - bytes.size();
    if (static_cast<std::uintmax_t>(n) > room) {
      bytes.append(buf, static_cast<std::size_t>(room));
      result.more = true;
      break;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

}  // namespace sorune::platform
