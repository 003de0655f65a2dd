// A notice at the very top of a page, above everything the page itself says:
// what went wrong around a check (the file could not be moved out of the drop
// folder...), which the staff should read first. Works on any page of the
// system, whatever its own style sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// A link at the end of a notice: where the staff can mend what it tells.
// `href` is an address the program made (a page's name or a file: URL).
struct NoticeLink {
  std::string href;
  std::string label;
};

// `html` with a notice box inserted right after its <body> tag (at the start
// when it has none). `title`, each line of `text` and the link are
// outside-safe: they pass through esc. Only builds text.
std::string with_notice(std::string_view html, std::string_view title, std::string_view text,
                        const std::optional<NoticeLink>& link = std::nullopt);
// The same with several links, one line each, in their order.
std::string with_notice(std::string_view html, std::string_view title, std::string_view text,
                        const std::vector<NoticeLink>& links);

}  // namespace sorune
