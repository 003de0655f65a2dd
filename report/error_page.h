// The page shown instead of a result when a file could not be read or
// checked: what to do first, reassurance, and the failure text folded away.
#pragma once

#include <string>
#include <string_view>

#include "import/read_failure.h"

namespace sorune {

// The import configuration screen, a page in the data folder beside the
// pages of this folder, so that a relative address reaches it.
inline constexpr std::string_view IMPORT_SCREEN_PAGE = "取り込み設定画面.html";
// The Q&A page, beside it too.
inline constexpr std::string_view QA_PAGE_NAME = "ソルネちゃんのQ&A.html";

// Where the unreadable file is now.
enum class ErrorFilePlace {
  moved,     // in the エラー folder
  stuck,     // still in the drop folder: it could not be moved
  in_place,  // where the staff keep it: a file checked from outside the drop folder is never moved
};

// `filename` is the failed file's name as shown to the user; `failure` why
// it failed: its kind decides what the page says first, and the trace is
// folded away at the end (left out when empty). A failure whose cause is
// known (every kind but `other`) shows that cause and leaves out the common
// causes; a CSV or Excel file that no import configuration fits shows, for
// each configuration, the file's header row beside the columns it looks
// for. A CSV or Excel file (by the name's extension) also links the import
// configuration screen. `inbox` is the folder the file is in now (no path box
// when empty), as `place` says. Only builds text: the caller writes it.
std::string render_error_html(std::string_view filename, const ReadFailure& failure, std::string_view inbox = "",
                              ErrorFilePlace place = ErrorFilePlace::moved);

}  // namespace sorune
