// The watcher's log "watch_log.txt": one time-stamped entry per event,
// appended by the watcher and by manual checks alike.
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// Appends "YYYY-MM-DD HH:MM:SS msg" (local time) and the platform line end
// to LOG_FILE in one write. Line feeds inside `msg` become platform line
// ends (a failure trace follows its message on the next lines); the entry is
// made safe with safe_text::clean, so stray bytes show as \xNN. Throws
// FileError when it cannot be written.
void log(std::string_view msg);

// A text from outside (a file name, a path) as it may stand inside a log
// message: every control character escaped, a line feed included, so that
// no name can end its entry and forge another. Never cut.
std::string log_value(std::string_view outside);

}  // namespace sorune
