// Renaming a file without ever replacing another, and the trouble a failed
// file operation met, told apart so that a caller can say what happened in
// words a person understands (the file is open in another program, the name
// is too long, the folder is read-only...). One implementation per platform.
#pragma once

#include <string>
#include <system_error>

namespace sorune::platform {

// What stood in a file operation's way.
enum class FileTrouble {
  none,
  gone,          // the source is not there (any more)
  exists,        // something already stands at the target name
  held,          // another program holds the file open (Windows sharing)
  denied,        // no permission, or a read-only folder or volume
  name_too_long, // the target name is longer than the file system allows
  not_a_folder,  // a part of the target path is a file, not a folder
  disk_full,     // no room left: the disk (or the user's quota) is full
  other_volume,  // source and target lie on different volumes
  other,
};

// The trouble behind an error code of a file operation on this platform
// (std::filesystem's codes included). none for an empty code.
FileTrouble trouble_of(const std::error_code& ec);

namespace internal {
// The trouble behind an errno value (std::filesystem reports some failures
// as those on every platform).
FileTrouble trouble_of_errno(int err);
}  // namespace internal

// Renames `from` to `to` (full paths, UTF-8) within one volume. Never
// replaces a file or folder at `to`: that gives FileTrouble::exists. Returns
// none once the move is on the disk (both folders' entries flushed, see
// file_write.h); the error code goes to `ec` for the log. Never throws.
FileTrouble rename_no_replace(const std::string& from, const std::string& to, std::error_code& ec);

// Creates an empty file at `path`, only when nothing stands there yet: the
// way for two processes to never pick the same new name. The file is for
// its user only. True when this call made it. Never throws.
bool create_new_file(const std::string& path);

}  // namespace sorune::platform
