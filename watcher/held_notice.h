// The page that tells the staff which file waits because another program
// (Excel, most often) holds it open: shown once, a while after the watcher
// first met it.
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// The page's file name in the data folder; a later notice replaces it.
inline constexpr std::string_view HELD_NOTICE_PAGE = "開いたままのファイル.html";

// The whole page for the file `name` in the drop folder `inbox`. Only
// builds text.
std::string held_notice_html(std::string_view name, std::string_view inbox);

}  // namespace sorune
