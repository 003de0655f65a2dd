// The notice at the top of a page checked with other settings than the
// clinic's file holds (the file cannot be used): which file, what is wrong,
// which settings the check used instead, the way to the settings screen,
// and, while there is one, to the last good copy of the file.
#pragma once

#include <string>
#include <string_view>

#include "settings/live_settings.h"

namespace sorune {

// The part of the settings screen that puts the last good copy back.
inline constexpr std::string_view RESTORE_ANCHOR = "#restore";

// `html` with the settings notice on top while `live` has a problem, else
// `html` unchanged. `screen_href` is the settings screen's address as seen
// from the page (settings_screen_href). While the last good copy
// (live.backup_path()) is there, the notice names it and links to the
// screen's RESTORE_ANCHOR.
std::string with_settings_notice(std::string_view html, const LiveSettings& live, std::string_view screen_href);

// A page of the data folder `data_dir` (a screen such as SETTINGS_SCREEN)
// as a link of a page written into `page_dir`: its bare name when the page
// lies beside it, else its file: URL.
std::string data_page_href(std::string_view page_dir, std::string_view data_dir, std::string_view name);
// data_page_href of SETTINGS_SCREEN.
std::string settings_screen_href(std::string_view page_dir, std::string_view data_dir);

namespace internal {

// The file: URL of an absolute path (POSIX, or Windows with a drive or a
// server share), every byte outside the unreserved set percent-encoded.
std::string file_url(std::string_view path);

}  // namespace internal

}  // namespace sorune
