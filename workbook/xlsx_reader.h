// The first worksheet of an .xlsx/.xlsm workbook as rows of cell texts,
// read with libzip and expat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "workbook/rows.h"

namespace sorune {

// Limits on one workbook, beyond those of its zip container.
inline constexpr std::uint64_t XLSX_MAX_FILE_BYTES = 64ull << 20;
inline constexpr std::size_t XLSX_MAX_TEXT_BYTES = 1u << 20;       // one cell text or shared string
inline constexpr std::size_t XLSX_MAX_SHARED_STRINGS = 1000000;
inline constexpr std::size_t XLSX_MAX_SHARED_BYTES = 64u << 20;
inline constexpr std::size_t XLSX_MAX_CELLS = 2000000;             // cells of the rows returned
// The cells of the rows returned, empty ones included, may exceed neither
// limit above nor the larger of these: a fixed allowance, and a multiple of
// the cells holding a value.
inline constexpr std::size_t XLSX_PAD_FREE_CELLS = 262144;
inline constexpr std::size_t XLSX_PAD_PER_CELL = 8;
inline constexpr std::size_t XLSX_MAX_SHEET_BYTES = 64u << 20;     // text of the rows returned
inline constexpr std::size_t XLSX_MAX_STYLES = 100000;          // cell formats, number formats

// Reads the first worksheet by position (hidden or not; chart sheets are no
// worksheets) of the workbook at `path`. Each row runs from column A to its
// last non-empty cell, cells placed by their reference so that gaps give
// empty texts; rows missing between others are empty rows, and the rows end
// at the last row holding a non-empty cell. Values become texts as follows:
// shared and inline strings (phonetic readings left out), formula results as
// stored (a formula without one is empty), numbers by number_text, numbers
// under a date or time format by serial_text with the workbook's date system,
// under an elapsed-time format by duration_text, booleans as TRUE/FALSE,
// error values as written (#DIV/0!). The declared extent (<dimension>) is
// never used. Throws ReadError for a file that is no such workbook, is
// damaged or password-protected, or exceeds the limits (among them a sheet
// of few values whose rows reach far to the right).
Rows xlsx_rows(std::string_view path);

}  // namespace sorune
