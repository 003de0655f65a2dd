// Standard output and standard error on a console. Programs write UTF-8; a
// Windows console shows it correctly only as UTF-16, whatever its code page
// (a Japanese console's is 932). Output to a file or a pipe stays UTF-8
// bytes. One implementation per platform (console_posix.cc, console_win.cc).
#pragma once

#include <string_view>

namespace sorune::platform {

// Called by the entry point before the program's body. On Windows, where
// standard output or standard error is a console, std::cout or std::cerr is
// given a stream buffer that writes UTF-16 to it (Utf16StreamBuf). Elsewhere,
// and for a stream that is not a console, nothing changes.
void prepare_console_output();

// Writes `text` to standard output and flushes it. Every failure is
// ignored: a closed or missing output, a full disk, and on POSIX a pipe
// whose reader has gone (which would otherwise end the process).
void write_console(std::string_view text);

}  // namespace sorune::platform
