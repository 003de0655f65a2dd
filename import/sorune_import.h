// CSV and Excel exports of any appointment system, read into records through
// an import configuration: the header row is found by the configured header
// texts and every data row is mapped onto a record. Grid-layout exports are
// recognised on the way and read without the configuration.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "import/import_config.h"
#include "model/record.h"
#include "workbook/rows.h"

namespace sorune {

// The failure of a CSV file that gave no record while it held bytes the
// configuration's encoding could not decode: most likely the configuration
// names the wrong encoding. A ReadError on the trace like any other.
class UndecodableTextError : public ReadError {
 public:
  using ReadError::ReadError;
};

// The records of an export: the workbook kinds of FILE_KINDS (".xls",
// ".xlsx", ".xlsm", any letter case) are read as workbooks, anything else as
// CSV. Throws ReadError for a file larger than EXPORT_MAX_FILE_BYTES and for
// an export of more than EXPORT_MAX_ROWS rows or records
// (import/export_limits.h).
std::vector<AppointmentRecord> read_any(std::string_view path, const ImportConfig& config);

// The records of a CSV file decoded with the configuration's encoding.
// Throws ValueError for an encoding label no decoder knows, ReadError for a
// lone CR line break or an overlong field, and UndecodableTextError when the
// text held bytes the encoding could not decode and no record came out. The limits of
// read_any hold here too.
std::vector<AppointmentRecord> read_csv(std::string_view path, const ImportConfig& config);

// The steps of read_any and read_csv, reachable for tests.
namespace internal {

// Rows -> records: a grid export through grid_records, any other through its
// header row and _read_reader. Rows above the header row are not read.
// Throws ReadError for more than EXPORT_MAX_ROWS rows holding a non-empty
// cell, or records.
std::vector<AppointmentRecord> _rows_to_records(const Rows& rows, const ImportConfig& config);

// Index of the header row: the first of the first 30 rows whose trimmed
// cells hold at least min(2, number wanted) of the wanted header texts
// (trimmed); row 0 when none does or nothing is wanted.
std::size_t _header_offset(const Rows& rows, const std::vector<std::string>& wanted);

// One data row: header text -> cell text. A header whose cell the row does
// not reach has no entry; of several equal header texts the rightmost wins.
using RowMap = std::map<std::string, std::string, std::less<>>;

// Maps data rows onto records after the configuration: rows whose status
// holds a skip_status word, and rows without a start, are left out. Throws
// ReadError past EXPORT_MAX_ROWS records.
std::vector<AppointmentRecord> _read_reader(const std::vector<RowMap>& reader, const ImportConfig& config);

}  // namespace internal

}  // namespace sorune
