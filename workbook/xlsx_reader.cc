/*
 * Turns the first worksheet of an .xlsx package into rows of cell texts. Control starts in
 * xlsx_rows, which opens the zip archive, follows the relationship parts to the workbook and its
 * first worksheet, and feeds the XML parts to event handlers. Styles and shared strings have to be
 * loaded before the sheet, because SheetHandler converts a cell to text as soon as its element
 * ends and holds references to both tables. Non-empty texts are collected with their positions and
 * laid out as rows at the very end. Counts and text sizes are checked along the way, and exceeding
 * a limit raises ReadError.
 */
#include "workbook/xlsx_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "platform/wide_text.h"
#include "workbook/cell_text.h"
#include "workbook/compound_file.h"
#include "workbook/number_format.h"
#include "workbook/xml_reader.h"
#include "workbook/zip_archive.h"

namespace sorune {
namespace {

// Sheet bounds, 1-based and inclusive. Explicit references and positions counted on from the
// previous row or cell are both checked against them, so row - 1 and column - 1 are valid offsets
// later.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;  // XFD

[[noreturn]] void too_long() {
  throw ReadError("ブックの中に長すぎる文字列があります（上限 " + std::to_string(XLSX_MAX_TEXT_BYTES >> 20) +
                  " MB）。壊れたファイルか、不正なファイルです。");
}

void append_capped(std::string& to, std::string_view piece) {
  if (to.size() + piece.size() > XLSX_MAX_TEXT_BYTES) too_long();
  to.append(piece);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Workbook strings write characters XML cannot carry (CR, other control
// characters) as _xHHHH_, and a literal "_x" as _x005F_x.
std::string unescape_text(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  // A run of escapes is UTF-16 text: a surrogate pair spans two of them,
  // and a surrogate without its partner becomes U+FFFD.
  std::u16string units;
  for (std::size_t i = 0; i < s.size();) {
    int unit = -1;
    // An escape such as "_x000D_" is exactly seven bytes; the length test comes first and keeps
    // the index reads after it in range.
    if (s[i] == '_' && i + 7 <= s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int v = 0;
      // One bad digit sets v to -1, which ends the loop and leaves unit negative, so the
      // underscore is copied as it stands. "000D" gives 0, 0, 0, 13.
      for (std::size_t k = 2; k < 6 && v >= 0; ++k) {
        int h = hex_value(s[i + k]);
        v = h < 0 ? -1 : v * 16 + h;
      }
      unit = v;
    }
    if (unit < 0) {
      // Pending units are written before the plain byte, otherwise escaped characters would move
      // behind the text that follows them.
      if (!units.empty()) {
        out += platform::utf8_from_utf16(units);
        units.clear();
      }
      out += s[i++];
      continue;
    }
    // The jump passes the closing underscore too, so it cannot open another escape:
    // "_x005F_x000D_" yields "_" and then the plain text "x000D_".
    i += 7;
    units += static_cast<char16_t>(unit);
  }
  out += platform::utf8_from_utf16(units);
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::optional<double> to_double(std::string_view s) {
  s = trim_ascii(s);
  // from_chars accepts no leading plus sign, so it is dropped here.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Unlike to_double this neither trims nor accepts a plus sign, so callers that allow surrounding
// blanks trim first. Trailing characters and overflow give no value.
std::optional<long long> to_int(std::string_view s) {
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A whole number written as digits keeps all its digits ("007" -> "7"),
// also beyond what a double holds.
std::optional<std::string> integer_literal(std::string_view s) {
  s = trim_ascii(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::size_t nz = s.find_first_not_of('0');
  // Zeros only: the sign is dropped too, so "-000" gives "0".
  if (nz == std::string_view::npos) return std::string("0");
  return (negative ? "-" : "") + std::string(s.substr(nz));
}

std::string number_cell_text(std::string_view raw, FormatKind kind, bool date1904) {
  if (trim_ascii(raw).empty()) return "";
  // Tried before any conversion to double, which holds only about 15 to 17 significant digits.
  // Text such as "1E3" or "12.50" is not all digits and goes on to to_double.
  if (kind == FormatKind::Number) {
    if (auto whole = integer_literal(raw)) return *whole;
  }
  std::optional<double> v = to_double(raw);
  if (!v) return std::string(raw);  // not a number after all: keep what the file says
  switch (kind) {
    case FormatKind::DateTime:
      return workbook::serial_text(*v, date1904);
    case FormatKind::Duration:
      // Written as a negated comparison so that NaN fails it as well. Below 1e9 days the product
      // stays under 8.64e16 milliseconds, which fits the long long of llround; 0.5 gives 43200000.
      if (!(std::fabs(*v) < 1e9)) return "#VALUE!";
      return workbook::duration_text(std::llround(std::nearbyint(*v * 86400000.0)));
    case FormatKind::Number:
      break;
  }
  return workbook::number_text(*v);
}

// A cell of type "d": an ISO 8601 date, date-time or time of day.
std::string iso_cell_text(std::string_view raw) {
  std::string_view s = trim_ascii(raw);
  auto num = [&](std::size_t at, std::size_t len) -> int {
    if (at + len > s.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  // A colon at offset 2 tells a time from a date, which starts with a four-digit year. Seconds are
  // not looked at.
  if (s.size() >= 5 && s[2] == ':') {  // HH:MM[:SS]
    int h = num(0, 2), m = num(3, 2);
    if (h >= 0 && h < 24 && m >= 0 && m < 60) return workbook::time_text(h, m);
    return std::string(raw);
  }
  // Fields sit at fixed offsets: "2026-07-17T09:30:00" has the month at 5, the day at 8, the hour
  // at 11 and the minute at 14. What follows the minute is ignored. A field that is missing or out
  // of range reads as -1 or fails its check, and the raw text is returned.
  workbook::CellDateTime dt;
  dt.year = num(0, 4);
  dt.month = s.size() > 4 && s[4] == '-' ? num(5, 2) : -1;
  dt.day = s.size() > 7 && s[7] == '-' ? num(8, 2) : -1;
  if (dt.year < 1 || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31) return std::string(raw);
  if (s.size() > 10) {
    if (s[10] != 'T' && s[10] != ' ') return std::string(raw);
    dt.hour = num(11, 2);
    dt.minute = s.size() > 13 && s[13] == ':' ? num(14, 2) : -1;
    if (dt.hour < 0 || dt.hour > 23 || dt.minute < 0 || dt.minute > 59) return std::string(raw);
  }
  return workbook::date_time_text(dt);
}

// Part names: relationship targets are relative to the folder of the part
// that holds the relationship, or absolute from the package root.
std::string folder_of(std::string_view part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// Returns a part name without a leading slash, the form used for lookups in the archive. Base
// "xl/" with target "../docs/./a.xml" is split into xl, .., docs, ., a.xml and comes out as
// "docs/a.xml". A ".." above the package root is dropped.
std::string resolve_target(std::string_view base_folder, std::string_view target) {
  std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                           : std::string(base_folder) + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string seg = joined.substr(start, slash - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string rels_part_of(std::string_view part) {
  std::size_t slash = part.rfind('/');
  std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return folder_of(part) + "_rels/" + std::string(name) + ".rels";
}

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved part name
};

class RelsHandler : public XmlHandler {
 public:
  explicit RelsHandler(std::string base) : base_(std::move(base)) {}
  void start(std::string_view name, const XmlAttrs& a) override {
    if (name != "Relationship") return;
    const char* mode = a.get("TargetMode");
    // An external target is an address outside the package, so it must not be resolved to a part
    // name.
    if (mode != nullptr && std::strcmp(mode, "External") == 0) return;
    const char* id = a.get("Id");
    const char* type = a.get("Type");
    const char* target = a.get("Target");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    if (rels.size() >= ZIP_MAX_ENTRIES) throw ReadError("ブックの中の関連づけが多すぎます。不正なファイルです。");
    rels.push_back({id, type, resolve_target(base_, target)});
  }
  void end(std::string_view) override {}
  void text(std::string_view) override {}

  std::vector<Relationship> rels;

 private:
  std::string base_;
};

// An empty source_part stands for the package itself. A relationship part that does not exist
// means no relationships, not an error; xlsx_rows then falls back to default names or reports what
// it misses.
std::vector<Relationship> read_rels(ZipArchive& zip, std::string_view source_part, std::string_view base_folder) {
  std::string rels_part = source_part.empty() ? std::string("_rels/.rels") : rels_part_of(source_part);
  if (!zip.has(rels_part)) return {};
  RelsHandler h{std::string(base_folder)};
  read_xml_part(zip, rels_part, h);
  return std::move(h.rels);
}

// Only the end of the type is compared, since the transitional and strict variants of the format
// put different prefixes before it. The first match wins, and the pointer is valid just as long as
// the caller's vector is unchanged.
const Relationship* find_type(const std::vector<Relationship>& rels, std::string_view type_tail) {
  for (const Relationship& r : rels) {
    if (r.type.ends_with(type_tail)) return &r;
  }
  return nullptr;
}

class WorkbookHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XmlAttrs& a) override {
    if (name == "workbookPr") {
      const char* v = a.get("date1904");
      date1904 = v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
    } else if (name == "sheets") {
      in_sheets_ = true;
    } else if (name == "sheet" && in_sheets_) {
      const char* id = a.get("id");
      if (sheet_ids.size() >= ZIP_MAX_ENTRIES) throw ReadError("ブックのシートが多すぎます。不正なファイルです。");
      sheet_ids.emplace_back(id != nullptr ? id : "");
    }
  }
  void end(std::string_view name) override {
    if (name == "sheets") in_sheets_ = false;
  }
  void text(std::string_view) override {}

  bool date1904 = false;
  std::vector<std::string> sheet_ids;  // relationship ids, in tab order

 private:
  bool in_sheets_ = false;
};

// A cell refers to its style by position among the direct xf children of cellXfs. The xf elements
// of other lists, such as cellStyleXfs, must stay out or the indexes would shift, hence the depth
// bookkeeping: xfs_depth_ is the depth of the open cellXfs, 0 when there is none.
class StylesHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XmlAttrs& a) override {
    ++depth_;
    if (name == "numFmt") {
      const char* id = a.get("numFmtId");
      const char* code = a.get("formatCode");
      std::optional<long long> n = id ? to_int(id) : std::nullopt;
      if (n && code != nullptr) {
        if (codes_.size() >= XLSX_MAX_STYLES) too_many();
        codes_[*n] = code;
      }
    } else if (name == "cellXfs") {
      xfs_depth_ = depth_;
    } else if (name == "xf" && xfs_depth_ != 0 && depth_ == xfs_depth_ + 1) {
      const char* id = a.get("numFmtId");
      std::optional<long long> n = id ? to_int(id) : std::nullopt;
      if (xf_formats_.size() >= XLSX_MAX_STYLES) too_many();
      // An xf without a readable format id still takes its slot, with format 0, so the following
      // styles keep their index.
      xf_formats_.push_back(n.value_or(0));
    }
  }
  void end(std::string_view name) override {
    if (name == "cellXfs" && depth_ == xfs_depth_) xfs_depth_ = 0;
    --depth_;
  }
  void text(std::string_view) override {}

  // The kind of each cell style, by its index.
  std::vector<FormatKind> kinds() const {
    std::vector<FormatKind> out;
    out.reserve(xf_formats_.size());
    // Ids are resolved after the whole part has been read, so the order of numFmt and xf elements
    // does not matter. A code given in the file takes precedence over the built-in meaning of its
    // id. Other ids are clamped before the narrowing to int, so a huge one cannot wrap round to a
    // small built-in id.
    for (long long id : xf_formats_) {
      auto code = codes_.find(id);
      out.push_back(code != codes_.end() ? format_code_kind(code->second)
                                         : builtin_format_kind(static_cast<int>(std::clamp(id, -1LL, 1000LL))));
    }
    return out;
  }

 private:
  [[noreturn]] static void too_many() { throw ReadError("ブックの書式が多すぎます。不正なファイルです。"); }

  int depth_ = 0;
  int xfs_depth_ = 0;
  std::map<long long, std::string> codes_;
  std::vector<long long> xf_formats_;
};

// Cells refer to an entry by its position, so an empty si is stored too. The t texts of one si are
// joined: runs "ab" and "c" become "abc".
class SharedStringsHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XmlAttrs&) override {
    if (name == "si") {
      in_si_ = true;
      current_.clear();
    } else if (name == "rPh") {
      ++phonetic_;  // readings of the text, not part of it
    } else if (name == "t" && in_si_ && phonetic_ == 0) {
      in_t_ = true;
    }
  }
  void end(std::string_view name) override {
    if (name == "t") {
      in_t_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "si" && in_si_) {
      in_si_ = false;
      if (strings.size() >= XLSX_MAX_SHARED_STRINGS) {
        throw ReadError("ブックの共有文字列が多すぎます（上限 " + std::to_string(XLSX_MAX_SHARED_STRINGS) +
                        " 個）。");
      }
      bytes_ += current_.size();
      if (bytes_ > XLSX_MAX_SHARED_BYTES) {
        throw ReadError("ブックの共有文字列が大きすぎます（上限 " + std::to_string(XLSX_MAX_SHARED_BYTES >> 20) +
                        " MB）。");
      }
      strings.push_back(unescape_text(current_));
    }
  }
  void text(std::string_view data) override {
    if (in_t_) append_capped(current_, data);
  }

  std::vector<std::string> strings;

 private:
  bool in_si_ = false;
  bool in_t_ = false;
  int phonetic_ = 0;
  std::string current_;
  std::size_t bytes_ = 0;
};

// "AB12" -> column 28, row 12; absent when it is no cell reference inside
// the sheet's bounds.
std::optional<std::pair<int, int>> parse_ref(std::string_view ref) {
  // At most four letters are taken, which keeps col far from overflow; four letters already exceed
  // kMaxColumn, and a fifth is left for to_int to reject. "AB" gives 1, then 1 * 26 + 2 = 28.
  std::size_t i = 0;
  int col = 0;
  while (i < ref.size() && i < 4 && std::isalpha(static_cast<unsigned char>(ref[i]))) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    ++i;
  }
  std::optional<long long> row = to_int(ref.substr(i));
  if (i == 0 || col > kMaxColumn || !row || *row < 1 || *row > kMaxRow) {
    return std::nullopt;
  }
  return std::make_pair(col, static_cast<int>(*row));
}

// Works as a state machine: sheetData, then row, then c, then v, or is with t. The flags make it
// ignore elements of the same names outside sheetData, and also formula text, which lies in
// neither v nor t. The two referenced tables must outlive the handler, and take_rows is meant to
// be called once, after the part has been read.
class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const std::vector<std::string>& strings, const std::vector<FormatKind>& kinds, bool date1904)
      : strings_(strings), kinds_(kinds), date1904_(date1904) {}

  void start(std::string_view name, const XmlAttrs& a) override {
    if (name == "sheetData") {
      in_data_ = true;
    } else if (!in_data_) {
      return;
    } else if (name == "row") {
      const char* r = a.get("r");
      if (r != nullptr) {
        std::optional<long long> n = to_int(r);
        if (!n || *n < 1 || *n > kMaxRow) bad_position(std::string("行 ") + r);
        row_ = static_cast<int>(*n);
      } else {
        row_ += 1;  // no number: the row after the previous one
        if (row_ > kMaxRow) bad_position("行 " + std::to_string(row_));
      }
      column_ = 0;
    } else if (name == "c") {
      const char* r = a.get("r");
      if (r != nullptr) {
        auto pos = parse_ref(r);
        if (!pos) bad_position(r);
        // The cell's own reference decides its row, even if the enclosing row element says
        // otherwise. A following cell without a reference counts on from this column but goes back
        // to row_.
        column_ = pos->first;
        cell_row_ = pos->second;
      } else {
        column_ += 1;  // no reference: the cell after the previous one
        // row_ is still 0 when a cell comes before any row, and place needs a row of at least 1.
        cell_row_ = std::max(row_, 1);
        if (column_ > kMaxColumn) bad_position("列 " + std::to_string(column_));
      }
      const char* t = a.get("t");
      type_ = t != nullptr ? t : "n";
      const char* s = a.get("s");
      std::optional<long long> style = s ? to_int(s) : std::nullopt;
      style_ = style.value_or(0);
      in_cell_ = true;
      // Cleared for each cell, because one without v or is would otherwise inherit the text of the
      // cell before it.
      value_.clear();
      inline_.clear();
      has_inline_ = false;
    } else if (!in_cell_) {
      return;
    } else if (name == "v") {
      in_v_ = true;
    } else if (name == "is") {
      in_is_ = true;
      has_inline_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t" && in_is_ && phonetic_ == 0) {
      in_t_ = true;
    }
  }

  void end(std::string_view name) override {
    if (name == "sheetData") {
      in_data_ = false;
    } else if (!in_cell_) {
      return;
    } else if (name == "v") {
      in_v_ = false;
    } else if (name == "t") {
      in_t_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "is") {
      in_is_ = false;
    } else if (name == "c") {
      in_cell_ = false;
      in_v_ = in_is_ = in_t_ = false;
      phonetic_ = 0;
      place(cell_row_, column_, cell_text());
    }
  }

  void text(std::string_view data) override {
    if (in_v_) {
      append_capped(value_, data);
    } else if (in_t_) {
      append_capped(inline_, data);
    }
  }

  Rows take_rows() {
    // Rows are laid out in full up to their last cell, so a few cells far to
    // the right of many rows would cost far more than the cells themselves.
    if (cells_ > std::max(XLSX_PAD_FREE_CELLS, XLSX_PAD_PER_CELL * placed_.size())) {
      throw ReadError("シートのセルが多すぎます（値のあるセル " + std::to_string(placed_.size()) +
                      " 個に、離れた位置のセルまでの空きを含めると " + std::to_string(cells_) +
                      " 個）。離れた位置にあるセルを消してから保存し直してください。");
    }
    // widths_ ends at the last row with a value. A row without values has width 0 and comes out
    // with no cells, while gaps before a row's last value stay empty texts.
    Rows rows(widths_.size());
    for (std::size_t r = 0; r < widths_.size(); ++r) rows[r].resize(static_cast<std::size_t>(widths_[r]));
    for (Placed& p : placed_) rows[p.row - 1][p.column - 1] = std::move(p.text);  // a later cell wins
    placed_.clear();
    return rows;
  }

 private:
  [[noreturn]] static void bad_position(const std::string& what) {
    throw ReadError("シートのセルの位置（" + safe_text::quote(what) + "）が読めないか、範囲外です。ファイルが壊れています。");
  }

  FormatKind kind() const {
    // An index outside the style table, as with any index when the workbook has no styles part,
    // counts as a plain number format.
    if (style_ < 0 || static_cast<std::size_t>(style_) >= kinds_.size()) return FormatKind::Number;
    return kinds_[static_cast<std::size_t>(style_)];
  }

  std::string cell_text() const {
    if (type_ == "s") {
      if (trim_ascii(value_).empty()) return "";
      std::optional<long long> idx = to_int(trim_ascii(value_));
      if (!idx || *idx < 0 || static_cast<std::size_t>(*idx) >= strings_.size()) {
        throw ReadError("シートのセルが、ない共有文字列（" + safe_text::quote(value_) + " 番）を指しています。ファイルが壊れています。");
      }
      return strings_[static_cast<std::size_t>(*idx)];
    }
    // Inline text normally sits in an is element; without one, whatever v held is used.
    if (type_ == "inlineStr") return unescape_text(has_inline_ ? inline_ : value_);
    if (type_ == "str") return unescape_text(value_);
    if (type_ == "b") {
      std::string_view v = trim_ascii(value_);
      if (v == "1" || v == "true") return "TRUE";
      if (v == "0" || v == "false") return "FALSE";
      return std::string(v);
    }
    if (type_ == "d") return iso_cell_text(value_);
    if (type_ == "n") return number_cell_text(value_, kind(), date1904_);
    return value_;  // "e" (error values such as #DIV/0!) and unknown types: as written
  }

  // Cells are kept as they come and laid out at the end, so that a sheet
  // of far-apart cells is refused before any row is built for it.
  void place(int row, int column, std::string text) {
    if (text.empty()) return;  // empty cells are gaps; trailing ones are not kept
    if (static_cast<std::size_t>(row) > widths_.size()) widths_.resize(static_cast<std::size_t>(row), 0);
    int& width = widths_[static_cast<std::size_t>(row - 1)];
    if (column > width) {
      // Adds just the growth, gaps included: a row of width 2 that gets a text in column 5 adds 3.
      // A cell inside the present width adds nothing.
      cells_ += static_cast<std::size_t>(column - width);
      width = column;
      if (cells_ > XLSX_MAX_CELLS) {
        throw ReadError("シートのセルが多すぎます（上限 " + std::to_string(XLSX_MAX_CELLS) +
                        " 個）。離れた位置にあるセルを消してから保存し直してください。");
      }
    }
    // Each use of a shared string counts again, because every cell gets its own copy; one long
    // string used by many cells can reach the limit.
    bytes_ += text.size();
    if (bytes_ > XLSX_MAX_SHEET_BYTES) {
      throw ReadError("シートの文字が多すぎます（上限 " + std::to_string(XLSX_MAX_SHEET_BYTES >> 20) + " MB）。");
    }
    placed_.push_back({row, column, std::move(text)});
  }

  struct Placed {
    int row;
    int column;
    std::string text;
  };

  const std::vector<std::string>& strings_;
  const std::vector<FormatKind>& kinds_;
  bool date1904_;

  bool in_data_ = false;
  bool in_cell_ = false;
  bool in_v_ = false;
  bool in_is_ = false;
  bool in_t_ = false;
  bool has_inline_ = false;
  int phonetic_ = 0;
  int row_ = 0;
  int column_ = 0;
  int cell_row_ = 0;
  long long style_ = 0;
  std::string type_;
  std::string value_;
  std::string inline_;

  std::vector<int> widths_;  // of each row: up to its last non-empty cell
  std::vector<Placed> placed_;
  std::size_t cells_ = 0;
  std::size_t bytes_ = 0;
};


}  // namespace

Rows xlsx_rows(std::string_view path) {
  std::string bytes = files::read_all(path, XLSX_MAX_FILE_BYTES);
  // Password-protected .xlsx files are compound files holding the encrypted
  // package, not zip archives.
  if (is_compound_file(bytes)) {
    static constexpr char kEncryptionInfo[] = "E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0";
    // Stream names in a compound file are UTF-16LE, so the name is searched with a zero byte after
    // each letter. The explicit length is needed because a view made from the bare pointer would
    // end at the first zero; minus 1 leaves out the literal's terminator, giving 28 bytes for 14
    // letters.
    if (bytes.find(std::string_view(kEncryptionInfo, sizeof kEncryptionInfo - 1)) != std::string::npos) {
      throw ReadError("このブックはパスワードで保護されているため読み取れません。パスワードを外して保存し直してください。");
    }
    throw ReadError("このファイルは Excel 97-2003 形式です。拡張子を .xls にするか、.xlsx 形式で保存し直してください。");
  }
  ZipArchive zip(std::move(bytes));

  std::vector<Relationship> package_rels = read_rels(zip, "", "");
  const Relationship* office = find_type(package_rels, "/officeDocument");
  std::string workbook_part = office != nullptr ? office->target : "xl/workbook.xml";
  if (!zip.has(workbook_part)) {
    throw ReadError("Excel ブックの本体（" + safe_text::quote(workbook_part) + "）が見つかりません。壊れているか、別の形式のファイルです。");
  }

  WorkbookHandler workbook;
  read_xml_part(zip, workbook_part, workbook);
  std::vector<Relationship> rels = read_rels(zip, workbook_part, folder_of(workbook_part));

  const Relationship* sheet = nullptr;
  // Sheets are tried in workbook order and the first whose relationship is a worksheet wins, so a
  // chart sheet in front is passed over. sheet points into rels, which must stay unchanged until
  // the sheet has been read.
  for (const std::string& id : workbook.sheet_ids) {
    for (const Relationship& r : rels) {
      if (r.id == id && r.type.ends_with("/worksheet")) sheet = &r;
    }
    if (sheet != nullptr) break;
  }
  if (sheet == nullptr) throw ReadError("ブックにワークシートがありません。");

  auto optional_part = [&](std::string_view type_tail, std::string_view fallback) -> std::string {
    const Relationship* r = find_type(rels, type_tail);
    // The fallback name applies just when no relationship of that type exists. Empty text means
    // the part is absent, which is tolerated: without styles, numeric cells are read as plain
    // numbers; without shared strings, a cell that refers to one raises ReadError.
    std::string part = r != nullptr ? r->target : folder_of(workbook_part) + std::string(fallback);
    return zip.has(part) ? part : std::string();
  };

  std::vector<FormatKind> kinds;
  if (std::string part = optional_part("/styles", "styles.xml"); !part.empty()) {
    StylesHandler styles;
    read_xml_part(zip, part, styles);
    kinds = styles.kinds();
  }
  std::vector<std::string> strings;
  if (std::string part = optional_part("/sharedStrings", "sharedStrings.xml"); !part.empty()) {
    SharedStringsHandler sst;
    read_xml_part(zip, part, sst);
    strings = std::move(sst.strings);
  }

  SheetHandler cells(strings, kinds, workbook.date1904);
  read_xml_part(zip, sheet->target, cells);
  return cells.take_rows();
}

}  // namespace sorune
