// Files: reading, writing and testing them by UTF-8 path text (the
// conversion to native paths is platform/path_text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/path_text.h"

namespace sorune::files {

// Last component of a path text ("a/b/c.pdf" -> "c.pdf").
std::string file_name(std::string_view path);
// Extension with its dot, lower-cased ASCII (".PDF" -> ".pdf"); "" when none.
std::string extension_lower(std::string_view path);

bool exists(std::string_view path);
bool is_dir(std::string_view path);

// Whole file as bytes; throws FileError naming the path when it cannot be
// read. Only a regular file is read: anything else under the name (a named
// pipe, a device, a folder) is refused at once, never waited on. Refuses
// files larger than max_bytes with a FileError.
std::string read_all(std::string_view path, std::uintmax_t max_bytes = 512ull << 20);

// `text` with every line feed written as CR LF when `windows` (a CR LF
// already there stays one line end), unchanged otherwise.
std::string with_line_ends(std::string_view text, bool windows);

// `text` with the line end of the platform the program runs on (CR LF on
// Windows, LF elsewhere). The one place that decides it, for every text
// file sorune writes: pages, the log, the drop folder's readme and the
// settings file.
std::string with_platform_line_ends(std::string_view text);

// Writes bytes to the file, replacing it whole; throws FileError on failure,
// whose fault carries the trouble met (a disk without room reads
// no_room_message and FileTrouble::disk_full), the path and the byte count.
// The bytes go to temp_path(path) first, are flushed to the disk and only
// then renamed over the file (the rename flushed too), so a write that
// fails, a crash or a power cut leaves the earlier file (or none) and never
// an empty or half-written one, and writers of the same file at once never
// share a temporary file. The file is for its user only (platform/owner_only).
void write_all(std::string_view path, std::string_view bytes);

// Copies the regular file `from` to `to` with its modification time, only
// when nothing stands at `to`: the copy is made and flushed beside it and
// takes its name whole, so `to` is never half a copy. The copy is for its
// user only. Returns the failure (std::errc::file_exists when `to` stands
// there already); never throws.
std::error_code copy_new(std::string_view from, std::string_view to);

// The temporary file write_all uses for `path` in this thread of this
// process: "<path>.<process id>-<thread number>.tmp".
std::string temp_path(std::string_view path);

}  // namespace sorune::files
