// A notice at the very top of a page, above everything the page itself says:
// what went wrong around a check (the file could not be moved out of the drop
// folder...), which the staff should read first. Works on any page of the
// system, whatever its own style sheet.
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// `html` with a notice box inserted right after its <body> tag (at the start
// when it has none). `title` and each line of `text` are outside-safe: they
// pass through esc. Only builds text.
std::string with_notice(std::string_view html, std::string_view title, std::string_view text);

}  // namespace sorune
