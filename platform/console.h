// Standard output as the last place a notice can go when no box can be
// shown. One implementation per platform (console_posix.cc, console_win.cc).
#pragma once

#include <string_view>

namespace sorune::platform {

// Writes `text` to standard output and flushes it. Every failure is
// ignored: a closed or missing output, a full disk, and on POSIX a pipe
// whose reader has gone (which would otherwise end the process).
void write_console(std::string_view text);

}  // namespace sorune::platform
