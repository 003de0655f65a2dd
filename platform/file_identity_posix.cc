/*
 * Fills the identity from a single stat call, so its size, time and numbers all describe the same
 * file.
 */
#include <sys/stat.h>

#include "platform/file_identity.h"
#include "platform/path_text.h"

namespace sorune::platform {

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st {};
  if (::stat(files::to_path(path).c_str(), &st) != 0) return std::nullopt;
  FileIdentity id;
  id.size = static_cast<std::uintmax_t>(st.st_size);
#ifdef __APPLE__
  const timespec& t = st.st_mtimespec;
#else
  const timespec& t = st.st_mtim;
#endif
  // The cast comes before the multiplication so that a 32-bit time_t cannot overflow; 2 s and 5 ns
  // give 2000000005.
  id.mtime_ns = static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  // An inode number is unique only within its device, so the two count together.
  id.file_id = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

}  // namespace sorune::platform
