#include "report/page_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/sorune_paths.h"

namespace sorune {

namespace internal {

std::string page_bytes(std::string_view html, bool windows_line_ends) {
  return "\xEF\xBB\xBF" + files::with_line_ends(html, windows_line_ends);
}

}  // namespace internal

void write_page(std::string_view path, std::string_view html) {
  const std::string bytes = internal::page_bytes(html, IS_WIN);
  const std::filesystem::path target = files::to_path(path);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw FileError("ファイルを書き込めません: " + std::string(path));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    // A page cut short (a full disk, say) is taken away again: nobody should
    // open half a page later, and on a full disk the watcher's retries would
    // leave one more at every pass.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    throw FileError("ファイルを書き込めません: " + std::string(path));
  }
}

}  // namespace sorune
