#include "import/grid_import.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "common/text.h"
#include "model/notation.h"

namespace sorune {

namespace {

// Rows looked at to tell a grid, to find its date and its chair-name row.
constexpr std::size_t kGridProbeRows = 60;
constexpr std::size_t kDateRows = 5;
constexpr std::size_t kHeaderRows = 10;

// A field made only of katakana, the prolonged sound mark, half-width kana,
// the middle dot and white space: the reading of a patient's name.
constexpr std::string_view KATAKANA = "^[ァ-ヶーｦ-ﾟ・\\s\u3000]+$";

const text::Regex& appt_re() {
  static const text::Regex re(GRID_APPT);
  return re;
}

// An empty cell (most cells of a sparse sheet) is settled without the regex.
bool has_mark(std::string_view cell) { return !cell.empty() && appt_re().search(cell).has_value(); }

// Every line break a text may hold, as plain-text tools cut lines.
std::vector<std::string> split_lines(std::string_view s) {
  static const text::Regex breaks(R"(\r\n|[\n\r\x{0B}\x{0C}\x{1C}-\x{1E}\x{85}\x{2028}\x{2029}])");
  return breaks.split(s);
}

// The day of the sheet, "YYYY/M/D" as written (one-digit month or day kept),
// from the first cell of the first rows that holds a date; "" without one.
std::string grid_date(const Rows& rows) {
  static const text::Regex date(R"((\d{4})[/年.-](\d{1,2})[/月.-](\d{1,2}))");
  for (std::size_t r = 0; r < std::min(rows.size(), kDateRows); ++r) {
    for (const std::string& cell : rows[r]) {
      if (cell.empty()) continue;
      if (auto m = date.search(cell)) return m->str(1) + "/" + m->str(2) + "/" + m->str(3);
    }
  }
  return "";
}

// The index of the chair-name row, or rows.size() when there is none. A
// title row with the day's date is not taken for it, and an appointment row
// coming first means the sheet has no such row.
std::size_t header_index(const Rows& rows) {
  static const text::Regex year_month(R"(\d{4}[/年.-]\d{1,2})");
  for (std::size_t r = 0; r < std::min(rows.size(), kHeaderRows); ++r) {
    const Row& row = rows[r];
    bool mark = false, dated = false;
    std::size_t filled_after_first = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].empty()) continue;
      std::string cell = text::trim(row[c]);
      if (has_mark(cell)) mark = true;
      if (year_month.search(cell)) dated = true;
      if (c > 0 && !cell.empty()) ++filled_after_first;
    }
    if (mark) break;
    if (row.size() >= 3 && filled_after_first >= 2 && !dated) return r;
  }
  return rows.size();
}

}  // namespace

bool is_grid(const Rows& rows) {
  for (std::size_t r = 0; r < std::min(rows.size(), kGridProbeRows); ++r) {
    for (const std::string& cell : rows[r]) {
      if (has_mark(cell)) return true;
    }
  }
  return false;
}

std::vector<AppointmentRecord> grid_records(const Rows& rows) {
  const std::string date = _to_reiwa(grid_date(rows));

  std::vector<std::string> chairs;
  std::size_t first_data = 0;
  std::size_t h = header_index(rows);
  if (h < rows.size()) {
    for (const std::string& cell : rows[h]) chairs.push_back(text::trim(cell));
    first_data = h + 1;
  }

  std::vector<AppointmentRecord> out;
  // (patient number, start, chair) of every appointment met so far.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  for (std::size_t r = first_data; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // The first column is the time axis.
    for (std::size_t c = 1; c < row.size(); ++c) {
      const std::string& cell = row[c];
      if (cell.empty()) continue;
      const std::string chair = c < chairs.size() ? chairs[c] : std::string();
      std::vector<text::Match> marks = appt_re().find_all(cell);
      for (std::size_t i = 0; i < marks.size(); ++i) {
        const text::Match& m = marks[i];
        std::string start = _norm_time(m.str(1));
        std::string end = _norm_time(m.str(2));
        const std::string& patient = m.str(3);
        if (!seen.emplace(patient, start, chair).second) continue;

        std::size_t seg_end = i + 1 < marks.size() ? marks[i + 1].begin() : cell.size();
        std::vector<std::string> lines;
        for (const std::string& line : split_lines(std::string_view(cell).substr(m.end(), seg_end - m.end()))) {
          std::string t = text::trim(line);
          if (!t.empty()) lines.push_back(std::move(t));
        }
        internal::GridInfo info;
        std::string notes;
        if (!lines.empty()) {
          info = internal::_grid_info(lines[0]);
          for (std::size_t k = 1; k < lines.size(); ++k) {
            if (k > 1) notes += ' ';
            notes += lines[k];
          }
        }

        AppointmentRecord rec;
        rec[Field::kDate] = date;
        rec[Field::kStart] = start;
        rec[Field::kEnd] = end;
        rec[Field::kPatientNo] = patient;
        static const text::Regex ideographic_space("\u3000");
        rec[Field::kName] = text::trim(ideographic_space.replace_all(info.name, " "));
        rec[Field::kAge] = info.age;
        rec[Field::kStaff] = info.staff;
        rec[Field::kChair] = chair;
        rec[Field::kProcedure] = info.procedure;
        rec[Field::kRemarks] = notes;
        out.push_back(std::move(rec));
      }
    }
  }
  return out;
}

namespace internal {

GridInfo _grid_info(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (true) {
    std::size_t slash = line.find('/', pos);
    std::string f = text::trim(line.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos));
    if (!f.empty()) fields.push_back(std::move(f));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  GridInfo info;
  if (fields.empty()) return info;

  std::size_t next = 0;
  info.name = fields[next++];
  static const text::Regex katakana(KATAKANA);
  if (next < fields.size() && katakana.full_match(fields[next])) ++next;  // the reading
  if (next < fields.size() && fields[next].find("歳") != std::string::npos) {
    // "45歳(3)" gives 45; "1歳6ヶ月" gives 16.
    const std::string& f = fields[next++];
    std::string before_paren = f.substr(0, f.find('('));
    for (char32_t cp : text::to_u32(before_paren)) {
      if (text::is_digit(cp)) info.age += text::to_utf8(cp);
    }
  }
  if (next < fields.size()) info.procedure = fields[next++];
  if (next < fields.size()) info.staff = fields[next++];

  if (!info.staff.empty() && !_staff_like(info.staff)) {
    info.procedure = text::trim(info.procedure + " " + info.staff);
    info.staff.clear();
  }
  return info;
}

bool _staff_like(std::string_view s) {
  static const text::Regex not_a_name(R"([0-9０-９()（）])");
  return !s.empty() && !not_a_name.search(s) && text::length(s) <= 6;
}

}  // namespace internal

}  // namespace sorune
