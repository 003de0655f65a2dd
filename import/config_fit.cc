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

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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

// The row the reader would take for its header, without the empty cells at
// its end; empty when there is no row at all.
std::vector<std::string> header_row(const Rows& rows, const std::vector<std::string>& named) {
  const std::size_t h = internal::_header_offset(rows, named);
  if (h >= rows.size()) return {};
  std::vector<std::string> cells = rows[h];
  while (!cells.empty() && text::trim(cells.back()).empty()) cells.pop_back();
  return cells;
}

// The header of a configuration that gives no usable encoding: the first
// row read with the encoding the bytes most likely are in.
void guess_header(ExportHead& head, ConfigFit& fit) {
  try {
    fit.encoding = head.guessed_encoding();
    fit.guessed = !head.workbook();
    fit.header = header_row(head.workbook() ? head.rows(std::string()) : head.rows(fit.encoding), {});
  } catch (const Error&) {
    fit.header.clear();  // text the CSV rules refuse: read_any says so
  }
}

// The encoding the file is more likely in, when `encoding` leaves bytes it
// cannot decode and the guessed one reads them all; "" otherwise.
std::string likely_encoding(ExportHead& head, const std::string& encoding) {
  try {
    if (!head.undecodable(encoding)) return "";
    const std::string likely = head.guessed_encoding();
    if (likely != encoding && !head.undecodable(likely)) return likely;
  } catch (const Error&) {
    // text the CSV rules refuse in the guessed encoding: no better guess
  }
  return "";
}

// The longest start of `bytes` that does not end inside a UTF-8 sequence:
// a lead byte near the end whose sequence the bytes do not complete goes,
// with what follows it.
std::string_view utf8_whole(std::string_view bytes) {
  std::size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return bytes;
  const unsigned char c = static_cast<unsigned char>(bytes[lead - 1]);
  const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return bytes.size() - (lead - 1) < need ? bytes.substr(0, lead - 1) : bytes;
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

const Rows& ExportHead::rows(const ImportConfig& config) { return rows(config.encoding); }

const Rows& ExportHead::rows(const std::string& encoding) {
  if (workbook_) return sheet_rows_;
  if (auto it = csv_rows_.find(encoding); it != csv_rows_.end()) return it->second;
  if (!text::known_encoding(encoding)) {
    throw ValueError("encoding「" + safe_text::quote(encoding) + "」は知らない文字コードです");
  }
  const std::string decoded = text::decode(bytes_, encoding);
  undecodable_[encoding] = decoded.find(kReplacement) != std::string::npos;
  Rows rows = parse_csv(decoded, _sniff_delim(decoded));
  // A file longer than the head ends it in the middle of a row.
  if (cut_ && !rows.empty()) rows.pop_back();
  if (rows.size() > HEAD_ROWS) rows.resize(HEAD_ROWS);
  return csv_rows_.emplace(encoding, std::move(rows)).first->second;
}

std::string ExportHead::guessed_encoding() const {
  if (workbook_) return "";
  if (bytes_.rfind("\xFF\xFE", 0) == 0 || bytes_.rfind("\xFE\xFF", 0) == 0) return "utf-16";
  // A head cut at HEAD_BYTES may end inside a character.
  const std::string_view whole = cut_ ? utf8_whole(bytes_) : std::string_view(bytes_);
  return safe_text::is_valid_utf8(whole) ? "utf-8-sig" : "cp932";
}

bool ExportHead::undecodable(const std::string& encoding) {
  if (workbook_) return false;
  rows(encoding);
  return undecodable_[encoding];
}

ConfigFit fit_config(ExportHead& head, const std::string& name, const std::string& path) {
  ConfigFit fit;
  fit.name = name;
  fit.path = path;
  try {
    const ImportConfig config = load_config(path);
    const Rows& rows = head.rows(config);
    if (!head.workbook()) fit.encoding = config.encoding;
    if (is_grid(rows)) {
      fit.grid = true;
      return fit;
    }
    const std::vector<std::string> named = named_columns(config);
    fit.expected = named;
    fit.header = header_row(rows, named);
    if (!head.workbook()) fit.likely_encoding = likely_encoding(head, config.encoding);
    if (named.empty()) {
      fit.problem = "columns に列の見出しが1つも書かれていません";
      return fit;
    }
    // The texts the columns are found by: exactly as they stand, as the
    // reader looks them up.
    const std::set<std::string> cells(fit.header.begin(), fit.header.end());
    for (const std::string& header : named) {
      if (!cells.count(header)) fit.missing.push_back(header);
    }
  } catch (const Error& e) {
    fit.problem = e.what();
    fit.library_words = e.library_words();
    if (fit.header.empty()) guess_header(head, fit);
  }
  return fit;
}

std::string config_label(std::string_view name, std::string_view path) {
  const std::string file = files::file_name(path);
  if (name == file) return safe_text::quote(file, 0);
  return safe_text::quote(name, 0) + "（" + safe_text::quote(file, 0) + "）";
}

std::string fit_text(const ConfigFit& fit) {
  const std::string label = config_label(fit.name, fit.path);
  if (!fit.problem.empty()) return label + ": " + fit.problem + fit.library_words;
  if (fit.fits()) return label + ": 列はそろっています";
  std::string named;
  for (std::size_t i = 0; i < fit.missing.size() && i < MISSING_NAMED; ++i) {
    named += (i == 0 ? "\"" : "、\"") + safe_text::quote(fit.missing[i]) + "\"";
  }
  if (fit.missing.size() > MISSING_NAMED) {
    return label + ": " + named + " ほか" + std::to_string(fit.missing.size() - MISSING_NAMED) + "つの列が見つかりません";
  }
  return label + ": " + named + " の列が見つかりません";
}

}  // namespace sorune
