/*
 * Checks import configurations against the start of one export and words the outcome. ExportHead
 * reads the file in its constructor, so one head can serve many fit_config calls without touching
 * the export again. fit_config loads a configuration, gets the rows as that configuration decodes
 * them, and records a grid, the missing headers or a problem in a ConfigFit. fit_text then turns
 * that result into one line.
 */
#include "import/config_fit.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "common/text.h"
#include "import/csv_parser.h"
#include "import/export_limits.h"
#include "import/file_kind.h"
#include "import/grid_import.h"
#include "import/sorune_import.h"
#include "workbook/workbook.h"

namespace sorune {

namespace {

// The first `limit` bytes of a file, and whether it goes on past them.
std::string read_head(std::string_view path, std::size_t limit, bool& cut) {
  std::ifstream in(files::to_path(path), std::ios::binary);
  if (!in) throw FileError("ファイルを開けません: " + safe_text::quote(path, 0));
  // The one extra byte shows whether the file goes on: a file of exactly `limit` bytes is not cut,
  // one byte more is.
  std::string data(limit + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // A file shorter than the buffer sets eof and fail but not bad, so it passes here and gcount
  // gives its real length.
  if (in.bad()) throw FileError("ファイルを読み込めません: " + safe_text::quote(path, 0));
  data.resize(static_cast<std::size_t>(in.gcount()));
  cut = data.size() > limit;
  if (cut) data.resize(limit);
  return data;
}

// The configuration's non-empty header texts, each once, in its order.
std::vector<std::string> named_columns(const ImportConfig& config) {
  std::vector<std::string> out;
  for (const auto& [field, header] : config.columns) {
    if (!header.empty() && std::find(out.begin(), out.end(), header) == out.end()) out.push_back(header);
  }
  return out;
}

}  // namespace

ExportHead::ExportHead(std::string_view path) {
  // A file of no recognised kind leaves this empty, which equals neither workbook kind, so it is
  // read as CSV.
  const std::optional<FileKind> kind = file_kind(path);
  workbook_ = kind == FileKind::xls || kind == FileKind::xlsx;
  if (workbook_) {
    check_export_size(path);
    sheet_rows_ = _excel_rows(path);
    if (sheet_rows_.size() > HEAD_ROWS) sheet_rows_.resize(HEAD_ROWS);
  } else {
    bytes_ = read_head(path, HEAD_BYTES, cut_);
  }
}

// The returned reference stays good while the head lives, since adding another encoding to a
// std::map moves no existing entry. The separator is sniffed from the decoded text, so the
// encoding alone is enough as the key. A failure throws before anything is kept, and the next call
// tries again.
const Rows& ExportHead::rows(const ImportConfig& config) {
  if (workbook_) return sheet_rows_;
  if (auto it = csv_rows_.find(config.encoding); it != csv_rows_.end()) return it->second;
  if (!text::known_encoding(config.encoding)) {
    throw ValueError("encoding「" + safe_text::quote(config.encoding) + "」は知らない文字コードです");
  }
  const std::string decoded = text::decode(bytes_, config.encoding);
  Rows rows = parse_csv(decoded, _sniff_delim(decoded));
  // A file longer than the head ends it in the middle of a row.
  if (cut_ && !rows.empty()) rows.pop_back();
  // Comes after the broken last row is dropped: 61 rows from a cut file leave 60, while the other
  // order would leave 59.
  if (rows.size() > HEAD_ROWS) rows.resize(HEAD_ROWS);
  return csv_rows_.emplace(config.encoding, std::move(rows)).first->second;
}

ConfigFit fit_config(ExportHead& head, const std::string& name, const std::string& path) {
  ConfigFit fit;
  fit.name = name;
  fit.path = path;
  try {
    const ImportConfig config = load_config(path);
    const Rows& rows = head.rows(config);
    // Tested before the column names, so a configuration that names no column still fits a grid
    // export.
    if (is_grid(rows)) {
      fit.grid = true;
      return fit;
    }
    const std::vector<std::string> named = named_columns(config);
    if (named.empty()) {
      fit.problem = "columns に列の見出しが1つも書かれていません";
      return fit;
    }
    // The header row the reader would take, and the texts its columns are
    // found by: exactly as they stand, as the reader looks them up.
    const std::size_t h = internal::_header_offset(rows, named);
    // With no row at h, as for an empty export, the set stays empty and every named header counts
    // as missing.
    const std::set<std::string> cells = h < rows.size() ? std::set<std::string>(rows[h].begin(), rows[h].end())
                                                        : std::set<std::string>();
    for (const std::string& header : named) {
      if (!cells.count(header)) fit.missing.push_back(header);
    }
  } catch (const Error& e) {
    fit.problem = e.what();
  }
  return fit;
}

std::string config_label(std::string_view name, std::string_view path) {
  const std::string file = files::file_name(path);
  if (name == file) return safe_text::quote(file, 0);
  return safe_text::quote(name, 0) + "（" + safe_text::quote(file, 0) + "）";
}

// A problem is reported first, because `missing` says nothing when the matching never ran.
std::string fit_text(const ConfigFit& fit) {
  const std::string label = config_label(fit.name, fit.path);
  if (!fit.problem.empty()) return label + ": " + fit.problem;
  if (fit.fits()) return label + ": 列はそろっています";
  std::string named;
  for (std::size_t i = 0; i < fit.missing.size() && i < MISSING_NAMED; ++i) {
    named += (i == 0 ? "\"" : "、\"") + safe_text::quote(fit.missing[i]) + "\"";
  }
  // With 7 missing headers, 5 are named and the other 2 are given as a count.
  if (fit.missing.size() > MISSING_NAMED) {
    return label + ": " + named + " ほか" + std::to_string(fit.missing.size() - MISSING_NAMED) + "つの列が見つかりません";
  }
  return label + ": " + named + " の列が見つかりません";
}

}  // namespace sorune
