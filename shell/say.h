// The one message box of the system: every notice the program shows goes
// through `say`.
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// The kind of a notice: an information box or an error box.
enum class NoticeKind { info, error };

// Shows `msg` in a top-most modal box with `title` and one OK button, and
// returns once the user has closed it. When no box can be shown (no display,
// no dialog program, a failure while showing it) the text and a line end go
// to standard output instead. Never fails.
void say(std::string_view msg, std::string_view title = "sorune", NoticeKind kind = NoticeKind::info);

}  // namespace sorune
