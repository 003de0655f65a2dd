#include "report/page_file.h"

#include "common/files.h"
#include "platform/sorune_paths.h"

namespace sorune {

namespace internal {

std::string page_bytes(std::string_view html, bool windows_line_ends) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(html.size() + html.size() / 32 + 3);
  char prev = '\0';
  for (char c : html) {
    // A line end already written as CR LF stays one line end.
    if (c == '\n' && windows_line_ends && prev != '\r') out += '\r';
    out += c;
    prev = c;
  }
  return out;
}

}  // namespace internal

void write_page(std::string_view path, std::string_view html) {
  files::write_all(path, internal::page_bytes(html, IS_WIN));
}

}  // namespace sorune
