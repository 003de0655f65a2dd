// The first sheet of an .xls (Excel 97-2003, and Excel 5.0/95) workbook as
// rows of cell texts: the compound file's workbook stream, read record by
// record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "workbook/rows.h"

namespace sorune {

inline constexpr std::uint64_t XLS_MAX_FILE_BYTES = 64ull << 20;
// Cells of the sheet's extent (rows x columns up to the last cells).
inline constexpr std::uint64_t XLS_MAX_CELLS = 2000000;
// Rows are padded to the sheet's width while the padded cells stay within
// the larger of these: a fixed allowance, and a multiple of the cells present.
inline constexpr std::uint64_t XLS_PAD_FREE_CELLS = 262144;
inline constexpr std::uint64_t XLS_PAD_PER_CELL = 8;
// Text of the shared strings, and of the rows returned.
inline constexpr std::size_t XLS_MAX_TEXT_BYTES = 64u << 20;
inline constexpr std::size_t XLS_MAX_SHARED_STRINGS = 1000000;
// Cell formats and number formats, each.
inline constexpr std::size_t XLS_MAX_FORMATS = 65536;

// Reads the first worksheet by position (hidden or not; chart sheets are no
// worksheets) over its full extent: rows up to the last row holding a value,
// every row with as many cells as the sheet has columns up to the last
// column holding a value. A sheet of a few cells far apart, whose padding
// would exceed the allowance above, gets rows that end at their own last
// cell instead (an empty row has no cells), so that the work stays in
// proportion to the cells present; the declared extent (DIMENSIONS, ROW
// records) is never used. Cell texts: a number under a date or time format
// gives the date-time with the workbook's date system, 2026/07/17 or
// 2026/07/17 09:30, or only the time, 09:30, when its year is before 1905
// (a time of day is a date of 1899 or 1904); a whole number gives the
// integer (123), another number its shortest decimal form (12.5); a text
// stays as it is; a formula gives its stored result (empty when there is
// none); a boolean gives 1 or 0, an error value its text (#DIV/0!); an empty
// cell gives the empty text.
// Throws ReadError for a file that is no .xls workbook (a CSV file or web
// page saved under that name), a password-protected or damaged one, and
// one whose first sheet exceeds the limits.
Rows xls_rows(std::string_view path);

}  // namespace sorune
