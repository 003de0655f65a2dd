#include "import/export_limits.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/error.h"
#include "common/files.h"

namespace sorune {

namespace {

// Whole megabytes, rounded up, so that a file just past the limit never
// reads as being at it.
std::string megabytes(std::uintmax_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

void refuse_too_many_rows() {
  throw ReadError("予約一覧の行が多すぎます（" + std::to_string(EXPORT_MAX_ROWS) +
                  " 行を超えています）。sorune が一度にチェックできるのは " + std::to_string(EXPORT_MAX_ROWS) +
                  " 行までです。期間を短くして（たとえば1か月ずつ）書き出してください。");
}

void check_export_size(std::string_view path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(files::to_path(path), ec);
  if (ec || size <= EXPORT_MAX_FILE_BYTES) return;
  throw ReadError("予約一覧のファイルが大きすぎます（" + megabytes(size) + "）。sorune がチェックできるのは " +
                  megabytes(EXPORT_MAX_FILE_BYTES) + " までのファイルです。期間を短くして（たとえば1か月ずつ）書き出してください。");
}

}  // namespace sorune
