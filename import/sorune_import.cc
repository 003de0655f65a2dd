#include "import/sorune_import.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "common/text.h"
#include "import/csv_parser.h"
#include "import/export_limits.h"
#include "import/file_kind.h"
#include "import/grid_import.h"
#include "model/notation.h"
#include "workbook/workbook.h"

namespace sorune {

namespace {

// Rows searched for the header row; export titles and dates sit above it.
constexpr std::size_t kHeaderSearchRows = 30;

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

std::string name_text(std::string_view s) {
  static const text::Regex ideographic_space("\u3000");
  return text::trim(ideographic_space.replace_all(s, " "));
}

std::string digits_only(std::string_view s) {
  std::string out;
  for (char32_t cp : text::to_u32(s)) {
    if (text::is_digit(cp)) out += text::to_utf8(cp);
  }
  return out;
}

std::string mapped(const std::map<std::string, std::string>& map, const std::string& value) {
  auto it = map.find(value);
  return it == map.end() ? value : it->second;
}

// One data row mapped onto a record after the configuration; absent for a
// row that is left out (its status holds a skip word, or it has no start).
std::optional<AppointmentRecord> row_record(const internal::RowMap& row, const ImportConfig& config, bool ranged) {
  // The configured field's cell of this row, trimmed; "" when the field is
  // not configured or the row has no such cell.
  auto col = [&](std::string_view field) -> std::string {
    const std::string header = config.column(field);
    if (header.empty()) return "";
    auto it = row.find(header);
    return it == row.end() ? std::string() : text::trim(it->second);
  };

  std::string status = col("状態");
  if (status.empty()) status = col("区分");
  bool skip = std::any_of(config.skip_status.begin(), config.skip_status.end(), [&](const std::string& word) {
    return !word.empty() && status.find(word) != std::string::npos;
  });
  if (skip) return std::nullopt;

  std::string start, end;
  if (ranged) {
    std::tie(start, end) = _split_range(col("時間帯"));
  } else {
    start = _norm_time(col("開始"));
    end = _norm_time(col("終了"));
  }
  if (start.empty()) return std::nullopt;

  AppointmentRecord rec;
  rec[Field::kDate] = _to_reiwa(col("予約日"));
  rec[Field::kStart] = start;
  rec[Field::kEnd] = end;
  for (Field f : {Field::kCategory, Field::kPatientNo, Field::kStaff, Field::kProcedure, Field::kComplaint,
                  Field::kRemarks, Field::kCaution}) {
    rec[f] = col(OUT_FIELDS[static_cast<std::size_t>(f)]);
  }
  rec[Field::kName] = name_text(col("氏名"));
  rec[Field::kSex] = mapped(config.gender_map, col("性別"));
  rec[Field::kAge] = digits_only(col("年齢"));
  rec[Field::kChair] = mapped(config.chair_map, col("チェア"));
  return rec;
}

void add_record(std::vector<AppointmentRecord>& out, std::optional<AppointmentRecord> rec) {
  if (!rec) return;
  if (out.size() >= EXPORT_MAX_ROWS) refuse_too_many_rows();
  out.push_back(std::move(*rec));
}

}  // namespace

std::vector<AppointmentRecord> read_any(std::string_view path, const ImportConfig& config) {
  check_export_size(path);
  const std::optional<FileKind> kind = file_kind(path);
  if (kind == FileKind::xls || kind == FileKind::xlsx) return internal::_rows_to_records(_excel_rows(path), config);
  return read_csv(path, config);
}

std::vector<AppointmentRecord> read_csv(std::string_view path, const ImportConfig& config) {
  if (!text::known_encoding(config.encoding)) {
    throw ValueError("取り込み設定の encoding「" + safe_text::quote(config.encoding) +
                     "」は知らない文字コードです。utf-8-sig や cp932 のように書いてください。");
  }
  check_export_size(path);
  const std::string decoded = text::decode(files::read_all(path, EXPORT_MAX_FILE_BYTES), config.encoding);
  std::vector<AppointmentRecord> records =
      internal::_rows_to_records(parse_csv(decoded, _sniff_delim(decoded)), config);
  // Read in the wrong encoding, a file turns into replacement characters and
  // no header is found; say so rather than report an empty appointment book.
  if (records.empty() && decoded.find(kReplacementChar) != std::string::npos) {
    throw UndecodableTextError("CSV を文字コード「" + safe_text::quote(config.encoding) +
                    "」で読めない文字があり、予約データを1件も取り出せませんでした。取り込み設定の encoding "
                    "がお使いのシステムの書き出す文字コード（例: cp932）と合っているか確かめてください。");
  }
  return records;
}

namespace internal {

std::vector<AppointmentRecord> _rows_to_records(const Rows& rows, const ImportConfig& config) {
  // Rows that hold something: a sheet's empty rows cost next to nothing, and
  // a stray cell far down must not refuse a small list.
  const std::size_t filled = std::count_if(rows.begin(), rows.end(), [](const Row& row) {
    return std::any_of(row.begin(), row.end(), [](const std::string& cell) { return !cell.empty(); });
  });
  if (filled > EXPORT_MAX_ROWS) refuse_too_many_rows();
  if (is_grid(rows)) {
    std::vector<AppointmentRecord> records = grid_records(rows);
    if (records.size() > EXPORT_MAX_ROWS) refuse_too_many_rows();
    return records;
  }

  std::vector<std::string> wanted;
  for (const auto& [field, header] : config.columns) wanted.push_back(header);
  const std::size_t h = _header_offset(rows, wanted);
  if (h >= rows.size()) return {};

  // Each header text reads the cell of its rightmost column.
  std::map<std::string, std::size_t> column_of;
  const Row& header = rows[h];
  for (std::size_t c = 0; c < header.size(); ++c) column_of[header[c]] = c;

  // Row by row, so that only one row's map is held at a time.
  const bool ranged = !config.column("時間帯").empty();
  std::vector<AppointmentRecord> out;
  for (std::size_t r = h + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (row.empty()) continue;
    RowMap m;
    for (const auto& [name, c] : column_of) {
      if (c < row.size()) m.emplace(name, row[c]);
    }
    add_record(out, row_record(m, config, ranged));
  }
  return out;
}

std::size_t _header_offset(const Rows& rows, const std::vector<std::string>& wanted) {
  std::set<std::string> want;
  for (const std::string& w : wanted) {
    std::string t = text::trim(w);
    if (!t.empty()) want.insert(std::move(t));
  }
  if (want.empty()) return 0;
  const std::size_t need = std::min<std::size_t>(2, want.size());
  for (std::size_t r = 0; r < std::min(rows.size(), kHeaderSearchRows); ++r) {
    std::set<std::string> cells;
    for (const std::string& cell : rows[r])
      if (!cell.empty()) cells.insert(text::trim(cell));  // no wanted text is empty
    std::size_t found = 0;
    for (const std::string& w : want) found += cells.count(w);
    if (found >= need) return r;
  }
  return 0;
}

std::vector<AppointmentRecord> _read_reader(const std::vector<RowMap>& reader, const ImportConfig& config) {
  const bool ranged = !config.column("時間帯").empty();
  std::vector<AppointmentRecord> out;
  for (const RowMap& row : reader) add_record(out, row_record(row, config, ranged));
  return out;
}

}  // namespace internal

}  // namespace sorune
