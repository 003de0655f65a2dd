// Which file stands at a path, and whether it is still the same one: the
// size, the modification time and, where the file system has one, the
// file's own number (the inode on POSIX). A file rewritten in place changes
// size or time; one replaced by another file changes its number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorune::platform {

struct FileIdentity {
  std::uintmax_t size = 0;
  std::int64_t mtime_ns = 0;  // nanoseconds since 1970
  std::uint64_t device = 0;   // 0 where the platform gives no number
  std::uint64_t file_id = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (UTF-8); absent when there is none or
// it cannot be looked at. Follows symbolic links. Never throws.
std::optional<FileIdentity> file_identity(const std::string& path);

}  // namespace sorune::platform
