// Which import configuration fits an export: the export's first rows are
// read once, and each configuration's header texts are looked for in the
// header row its reader would take.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_config.h"
#include "workbook/rows.h"

namespace sorune {

// Rows an export's head keeps: the grid probe looks at 60 rows, the header
// search at 30.
inline constexpr std::size_t HEAD_ROWS = 60;

// Bytes of a CSV file read for its head. 60 rows of any export fit many
// times over, and no field of it can reach CSV_FIELD_LIMIT.
inline constexpr std::size_t HEAD_BYTES = 128 * 1024;

// The first rows of one export, read once and looked at through any number
// of configurations.
class ExportHead {
 public:
  // Reads the head of the export at `path`: a workbook (read_any's kinds)
  // whole, since its cells cannot be read in part, a CSV file's first
  // HEAD_BYTES bytes. Throws FileError or ReadError when the file cannot be
  // read, as read_any would.
  explicit ExportHead(std::string_view path);

  // The first HEAD_ROWS rows as the configuration's reader sees them: a CSV
  // decoded with the configuration's encoding and split at its separator
  // (kept per encoding), a workbook's rows as they are. Throws ValueError for
  // an encoding label no decoder knows, ReadError for text the CSV rules
  // refuse.
  const Rows& rows(const ImportConfig& config);
  // The same for an encoding label of its own.
  const Rows& rows(const std::string& encoding);

  // Whether the head is a workbook's (read without any encoding).
  bool workbook() const { return workbook_; }
  // The encoding a CSV file's bytes most likely are in: "utf-16" after a
  // UTF-16 byte-order mark, "utf-8-sig" for bytes that are UTF-8 throughout,
  // else "cp932" (Japanese Windows). "" for a workbook.
  std::string guessed_encoding() const;
  // Whether decoding the head with `encoding` left bytes it could not
  // decode (a CSV file only).
  bool undecodable(const std::string& encoding);

 private:
  bool workbook_ = false;
  bool cut_ = false;  // the CSV file goes on past bytes_
  std::string bytes_;
  Rows sheet_rows_;
  std::map<std::string, Rows> csv_rows_;  // by encoding label
  std::map<std::string, bool> undecodable_;  // by encoding label
};

// How one configuration fits an export.
struct ConfigFit {
  std::string name;  // display name, as list_configs gives it
  std::string path;
  bool grid = false;  // a grid export: read without any column
  // The configuration's non-empty header texts (in its order, each once)
  // that its header row does not hold exactly as written.
  std::vector<std::string> missing;
  // Why the configuration could not be matched at all (it cannot be loaded,
  // names an unknown encoding, or names no column); "" when it could.
  std::string problem;
  // The library's own words on that problem (a JSON parser's), for the
  // trace only.
  std::string library_words;
  // All of the configuration's non-empty header texts, in its order, each
  // once: what it looks for.
  std::vector<std::string> expected;
  // The export's header row as this configuration's reader takes it, cells
  // as they stand (empty cells at its end left out); empty for a grid.
  std::vector<std::string> header;
  // The encoding `header` was read with: the configuration's own, or
  // guessed from the file (`guessed`) when the configuration gives none that
  // can be used; "" for a workbook.
  std::string encoding;
  bool guessed = false;
  // The configuration's encoding left bytes it could not decode, while
  // `likely_encoding` (the guessed one, when it differs) reads them all;
  // "" when that is not so.
  std::string likely_encoding;

  // Whether its reader finds every column the configuration names.
  bool fits() const { return problem.empty() && (grid || missing.empty()); }
};

// How the configuration at `path`, listed as `name`, fits the export whose
// head is `head`. Every non-empty configured header text counts as required:
// it is what the configuration says the export holds. Never throws for a
// configuration that cannot be loaded or read through: `problem` says why.
ConfigFit fit_config(ExportHead& head, const std::string& name, const std::string& path);

// A configuration as people see it: "ワカバ予約（ワカバ予約.json）", or only
// the file name when the display name is the file name.
std::string config_label(std::string_view name, std::string_view path);

// One line for the trace on what a configuration that does not fit missed
// (a problem with its library's words), for example
// 「ワカバ予約（ワカバ予約.json）: "予約日" の列が見つかりません」; at most
// MISSING_NAMED header texts are named, the rest counted.
std::string fit_text(const ConfigFit& fit);

// Header texts fit_text names before it counts the rest.
inline constexpr std::size_t MISSING_NAMED = 5;

}  // namespace sorune
