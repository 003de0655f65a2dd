// Excel workbooks (.xls, .xlsx, .xlsm) as rows of cell texts, the same shape
// a parsed CSV file has.
#pragma once

#include <string_view>

#include "workbook/rows.h"

namespace sorune {

// The first sheet of the workbook at `path` as rows of texts: a path ending
// in ".xls" (any letter case) is read as an Excel 97-2003 workbook
// (xls_rows), any other as an Excel 2007 workbook (xlsx_rows). Throws
// ReadError when the workbook cannot be read; there is no partial result.
Rows _excel_rows(std::string_view path);

}  // namespace sorune
