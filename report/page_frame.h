// The frame of every page sorune writes (the result page, the unreadable-file
// page, the held-file notice, the morning reminder, the list of results):
// the doctype, the html element in Japanese, the head with the character
// set, the viewport, the title and one style sheet made of the page's
// parts, and the body. Page builders fill it with their title, style and
// markup; report/page_file.h writes the text with the platform's line ends.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sorune {

// Everything of a page before its body's content, up to and including the
// <body> tag and its line feed (page_notice looks for it there). `title`
// is plain text and is escaped here; `styles` are the parts of the page's
// one style sheet, in order, written as they are.
std::string page_start(std::string_view title, std::initializer_list<std::string_view> styles);

// Everything of a page after its body's content.
inline constexpr std::string_view PAGE_END = "</body>\n</html>\n";

// A whole page: page_start, `body`, PAGE_END.
std::string page_html(std::string_view title, std::initializer_list<std::string_view> styles, std::string_view body);

}  // namespace sorune
