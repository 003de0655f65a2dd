// Owner-only modes over mkdir(2) and fchmod(2). The mode given to mkdir
// and open passes through the umask, which only ever removes bits: a umask
// of 000 still gives 0700 and 0600 here; only a stricter umask could take
// the owner's own bits, so the mode is set once more on what was made.
#include "platform/owner_only.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/path_text.h"

namespace sorune::platform {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Makes one folder; true when this call made it.
bool make_one(const std::filesystem::path& dir, std::error_code& ec) {
  if (::mkdir(dir.c_str(), kFolderMode) == 0) {
    ::chmod(dir.c_str(), kFolderMode);
    return true;
  }
  const int err = errno;
  struct stat st {};
  // A folder there already (made meanwhile by another process, too) is fine.
  if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  ec = std::error_code(err == EEXIST ? ENOTDIR : err, std::generic_category());
  return false;
}

}  // namespace

void make_owner_folders(const std::string& path, std::error_code& ec) {
  ec.clear();
  const std::filesystem::path dir = files::to_path(path);
  if (dir.empty()) return;
  // The missing folders, deepest first; then made from the top down.
  std::vector<std::filesystem::path> missing;
  struct stat st {};
  for (std::filesystem::path at = dir; !at.empty(); at = at.parent_path()) {
    if (::stat(at.c_str(), &st) == 0) break;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    make_one(*it, ec);
    if (ec) return;
  }
  if (missing.empty() && !S_ISDIR(st.st_mode)) ec = std::error_code(ENOTDIR, std::generic_category());
}

bool restrict_to_owner(const std::string& path) {
  // O_NOFOLLOW: a link is not opened at all; O_NONBLOCK: a FIFO put in a
  // file's place does not hang the open. The mode is changed on what was
  // opened, so nothing swapped in after a look is changed instead.
  const int fd = ::open(files::to_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool changed = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) {
    if (S_ISDIR(st.st_mode)) {
      changed = ::fchmod(fd, kFolderMode) == 0;
    } else if (S_ISREG(st.st_mode)) {
      changed = ::fchmod(fd, kFileMode) == 0;
    }
  }
  ::close(fd);
  return changed;
}

}  // namespace sorune::platform
