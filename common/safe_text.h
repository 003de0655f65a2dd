// Text from outside the program (file contents, file names, the words of
// the libraries we use) made fit for a message that a person reads: valid
// UTF-8, free of control characters that would break a line, a log or a
// terminal, and of a bounded length. Every failure message passes through
// here (the Error constructors call clean()), so nothing the program did not
// write itself reaches a page, the log or a terminal unchecked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorune::safe_text {

// Longest piece of outside text quoted inside a message, in code points.
inline constexpr std::size_t QUOTE_LIMIT = 80;
// Longest failure message, in code points: a few lines on the failure box,
// one screen line or two on a terminal.
inline constexpr std::size_t MESSAGE_LIMIT = 400;
// What stands in for the cut-off rest of a text that was too long.
inline constexpr std::string_view CUT_MARK = "…";

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view bytes);

// Whether `cp` is a bidirectional control (Unicode's Bidi_Control: the
// Arabic letter mark, the left-to-right and right-to-left marks, the
// embeddings and overrides U+202A-U+202E, the isolates U+2066-U+2069),
// which reorders the text around it on a screen.
bool is_bidi_control(char32_t cp);

// `bytes` with every bidirectional control written as "\uNNNN" (upper-case
// hex), as quote() writes it; every other byte, ill-formed UTF-8 included,
// stays as it is. For pages, which show outside text whole and uncut.
std::string escape_bidi_controls(std::string_view bytes);

// Outside text made fit to quote inside a message, on one line:
// - a byte that is not part of well-formed UTF-8 becomes "\xNN" (its value
//   in two upper-case hex digits), so the text is valid and the byte is
//   still there to see for whoever looks into the file;
// - control characters (line breaks included, tab excepted) become "\xNN",
//   C1 controls, the line and paragraph separators U+2028 and U+2029 and
//   the bidirectional controls, which break or reorder what a screen shows,
//   "\uNNNN";
// - a result longer than `limit` code points keeps its first limit - 1 and
//   ends in CUT_MARK (an escape is never cut in two). limit 0 means no cut.
std::string quote(std::string_view bytes, std::size_t limit = QUOTE_LIMIT);

// A whole message, log entry or trace made fit for people: as quote(), but
// line feeds stay (a message may have several lines) and CR LF becomes one
// line feed.
std::string clean(std::string_view bytes, std::size_t limit = 0);

}  // namespace sorune::safe_text
