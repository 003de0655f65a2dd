/*
 * Turns a page's text into file bytes, byte-order mark first, and hands them to files::write_all
 * in one piece.
 */
#include "report/page_file.h"

#include "common/files.h"

namespace sorune {

namespace internal {

std::string page_bytes(std::string_view html) { return "\xEF\xBB\xBF" + files::with_platform_line_ends(html); }

}  // namespace internal

void write_page(std::string_view path, std::string_view html) { files::write_all(path, internal::page_bytes(html)); }

}  // namespace sorune
