// The page 結果の一覧.html in the data folder: every result page and
// unreadable-file page of the list of results (report/results_index.h),
// newest first, with when the check ran, its period, its counts and a link
// to the page; and the link to it that the other pages carry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/results_index.h"

namespace sorune {

// The page's file name in the data folder, beside the pages it lists.
inline constexpr std::string_view RESULTS_INDEX_PAGE = "結果の一覧.html";

// A link to the page, for pages in the same folder, and its rules for the
// linking page's style sheet.
std::string results_index_link();
extern const std::string_view RESULTS_LINK_CSS;

// The complete page for `entries` (newest first, as the list keeps them).
// Only builds text.
std::string results_index_html(const std::vector<ResultEntry>& entries);

}  // namespace sorune
