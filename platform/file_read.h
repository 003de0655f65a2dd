// Reading a file whole, only when it is a regular file: a named pipe, a
// device or a folder put under the name of a settings file, a configuration
// or the state is never opened in a way that could wait for a writer, and
// is refused as not a file. One implementation per platform.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace sorune::platform {

// What a read met.
struct FileRead {
  std::error_code error;     // why the file could not be opened or read
  bool not_regular = false;  // something else than a regular file stands there (error is set too)
  bool more = false;         // the file goes on past `limit` bytes
  std::uintmax_t size = 0;   // the file's size when it was opened
};

// Reads the regular file `path` (UTF-8) into `bytes`, following a symbolic
// link; a file larger than `limit` bytes when opened is not read (`more`),
// and one that grows past it while read is cut there (`more`). The open never waits (a named pipe
// without a writer included); anything but a regular file is refused before
// a byte is read. Never throws (but for memory running out).
FileRead read_regular(const std::string& path, std::uintmax_t limit, std::string& bytes);

}  // namespace sorune::platform
