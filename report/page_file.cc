/*
 * Builds the complete file content in memory, mark and line ends included, and hands it to one
 * write_all call.
 */
#include "report/page_file.h"

#include "common/files.h"
#include "platform/sorune_paths.h"

namespace sorune {

namespace internal {

std::string page_bytes(std::string_view html, bool windows_line_ends) {
  return "\xEF\xBB\xBF" + files::with_line_ends(html, windows_line_ends);
}

}  // namespace internal

void write_page(std::string_view path, std::string_view html) {
  files::write_all(path, internal::page_bytes(html, IS_WIN));
}

}  // namespace sorune
