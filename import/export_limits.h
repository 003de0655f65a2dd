// How much one appointment export may hold. A four-month list of a
// ten-chair clinic is about 12,000 rows in 2 MB; these limits lie far above
// any clinic's export, so that a wrong or hostile file is refused early, with
// a message that names the limit, before the work outgrows the PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sorune {

// Rows of one export: CSV lines (empty ones too), sheet rows that hold a
// value, printed booking rows of a PDF, and the records read from them.
inline constexpr std::size_t EXPORT_MAX_ROWS = 50000;

// Bytes of one CSV or Excel file; the workbook readers keep the same bound.
inline constexpr std::uintmax_t EXPORT_MAX_FILE_BYTES = 64ull << 20;

// Throws the ReadError of an export with more than EXPORT_MAX_ROWS rows.
[[noreturn]] void refuse_too_many_rows();

// Throws a ReadError naming EXPORT_MAX_FILE_BYTES when the file at `path`
// is larger; a file whose size cannot be read is left to its reader.
void check_export_size(std::string_view path);

}  // namespace sorune
