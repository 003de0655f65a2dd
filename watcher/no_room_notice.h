// The page that tells the staff that the disk is full: which file could not
// be written, that the exports wait safely in the drop folder, and what to
// do. Shown once when the watcher's wait for room begins (where the page
// itself still fits).
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// The page's file name in the data folder; a later notice replaces it.
inline constexpr std::string_view NO_ROOM_NOTICE_PAGE = "ディスクの空きが足りません.html";

// The whole page for the file `path` that could not be written, the
// exports waiting in the drop folder `inbox`. Only builds text.
std::string no_room_notice_html(std::string_view path, std::string_view inbox);

}  // namespace sorune
