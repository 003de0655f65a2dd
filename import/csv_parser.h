// CSV text -> rows, after the common CSV rules, and the choice of the field
// separator. Works on text that is already decoded to UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

#include "workbook/rows.h"

namespace sorune {

// The longest field, in characters, that parse_csv accepts. An unbalanced
// quote in a large file runs into it instead of swallowing the whole file.
inline constexpr std::size_t CSV_FIELD_LIMIT = 131072;

// The most fields one CSV text may hold in all: with EXPORT_MAX_ROWS rows
// that is 80 columns a row, twice the widest export seen. A file of
// separators alone runs into it before its rows take gigabytes.
inline constexpr std::size_t CSV_MAX_CELLS = 4000000;

// Splits the text into rows at the separator `sep` (",", "\t" or ";"):
// the double quote quotes a field, "" inside quotes is one quote, separators
// and line breaks inside quotes belong to the field, text after a closing
// quote is appended to the field, and a record ends at LF or CR LF outside
// quotes (an empty line gives an empty row). Throws ReadError for a lone CR
// outside quotes that has text after it, for a field longer than
// CSV_FIELD_LIMIT characters, for more than EXPORT_MAX_ROWS rows (empty
// lines count) and for more than CSV_MAX_CELLS fields.
Rows parse_csv(std::string_view text, char sep);

// The field separator of a CSV text: whichever of ",", "\t" and ";" occurs
// most often in its first 10 lines (quoted or not); ties go to the comma,
// then the tab; with none of them the comma.
char _sniff_delim(std::string_view text);

}  // namespace sorune
