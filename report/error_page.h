// The page shown instead of a result when a file could not be read or
// checked: what to do first, reassurance, and the failure text folded away.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// What the page says about import configurations.
struct ImportHelp {
  // A CSV or Excel file, read through an import configuration: the page
  // links the import configuration screen.
  bool spreadsheet = false;
  // When no configuration fitted the file: one plain line per configuration
  // tried on what it missed.
  std::vector<std::string> tried;
};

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

// `filename` is the failed file's name as shown to the user; `detail` the
// failure trace (no folded block when empty); `inbox` the folder the file
// is in now (no path box when empty), as `place` says. `help` (null for none)
// adds what the page says about import configurations: the configurations
// tried, first of all, and the link to their screen. Only builds text: the
// caller writes it.
std::string render_error_html(std::string_view filename, std::string_view detail = "", std::string_view inbox = "",
                              ErrorFilePlace place = ErrorFilePlace::moved, const ImportHelp* help = nullptr);

namespace internal {

// The message that ends a failure trace, when one of sorune's own failures
// raised it (their messages are written for the staff): the text after
// "ReadError: " and the like, to the end of the trace, without its last line
// end. Empty for a failure from outside (a library's words) or no trace.
std::string failure_cause(std::string_view trace);

}  // namespace internal

}  // namespace sorune
