/*
 * Chooses the reader by the path's extension alone, without looking at the file's contents.
 */
#include "workbook/workbook.h"

#include "common/files.h"
#include "workbook/xls_reader.h"
#include "workbook/xlsx_reader.h"

namespace sorune {

Rows _excel_rows(std::string_view path) {
  if (files::extension_lower(path) == ".xls") return xls_rows(path);
  return xlsx_rows(path);
}

}  // namespace sorune
