// The kinds of appointment file sorune takes, by file-name extension: the
// one table from which the drop folder's patterns, load_records and read_any
// all take their answer, so that a file collected is always a file read.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorune {

enum class FileKind { csv, xls, xlsx, pdf };

struct FileKindEntry {
  std::string_view extension;  // lower case, with its dot
  FileKind kind;
};

// Every extension taken, in the order the drop folder takes them up.
inline constexpr std::array<FileKindEntry, 5> FILE_KINDS = {{
    {".csv", FileKind::csv},
    {".xls", FileKind::xls},
    {".xlsx", FileKind::xlsx},
    {".xlsm", FileKind::xlsx},  // a workbook with macros: the same cells
    {".pdf", FileKind::pdf},
}};

// The kind of the file at `path` by its extension (from the name's last
// dot, letter case ignored); absent for any other extension or none.
std::optional<FileKind> file_kind(std::string_view path);

// CSV and Excel files, read through an import configuration.
bool is_spreadsheet(FileKind kind);

}  // namespace sorune
