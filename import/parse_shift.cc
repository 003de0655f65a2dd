#include "import/parse_shift.h"

#include <climits>
#include <cstdio>

#include "common/text.h"

namespace sorune {

namespace {

// The month heading sits at the top of the page; a date further down (a note,
// a footer) must not be taken for it.
constexpr std::size_t kMonthWindow = 200;

std::string clean_cell(const PdfTableCell& cell) {
  if (!cell) return "";
  std::string s;
  s.reserve(cell->size());
  for (char c : *cell) {
    if (c != '\n') s += c;  // a range broken over two lines joins up
  }
  return text::trim(s);
}

// The header as role_of and surname_of compare it: "．" as ".", no ASCII spaces.
std::string normalised_header(std::string_view header) {
  std::string out;
  out.reserve(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header.compare(i, 3, "．") == 0) {
      out += '.';
      i += 2;
    } else if (header[i] != ' ') {
      out += header[i];
    }
  }
  return out;
}

// The day of a row's first cell: digits alone (full-width ones too).
std::optional<int> day_of(const std::string& first) {
  if (first.empty()) return std::nullopt;
  for (char32_t cp : text::to_u32(first)) {
    if (!text::is_digit(cp)) return std::nullopt;
  }
  auto v = text::parse_int(first);
  if (!v || *v > INT_MAX) return std::nullopt;  // absurdly long digit runs are no day
  return static_cast<int>(*v);
}

}  // namespace

namespace internal {

std::string role_of(std::string_view header) {
  const std::string h = normalised_header(header);
  auto starts = [&h](std::string_view p) { return h.compare(0, p.size(), p) == 0; };
  if (starts("院長") || starts("Dr")) return "Dr";
  if (starts("DH")) return "DH";
  if (starts("TC")) return "TC";
  if (starts("RD")) return "RD";
  return "他";
}

std::string surname_of(std::string_view header) {
  static const text::Regex prefix(R"(^(院長|Dr\.?|DH\.?|DH|TC|RD))");
  const std::string h = normalised_header(header);
  std::string rest = h;
  if (auto m = prefix.match_start(h)) rest = h.substr(m->end(0));
  if (!rest.empty()) return rest;
  return std::string(header);
}

std::string _month_of(std::string_view page_text) {
  static const text::Regex heading(R"((\d{4})年\s*(\d{1,2})月)");
  const std::string head = text::to_utf8(text::to_u32(page_text).substr(0, kMonthWindow));
  auto m = heading.search(head);
  if (!m) return "";
  char month[16];
  std::snprintf(month, sizeof month, "%02lld", text::parse_int(m->str(2)).value_or(0));
  return m->str(1) + "-" + month;
}

void _add_table(const PdfTable& table, ShiftSchedule& out) {
  static const text::Regex range(R"((\d{1,2}:\d{2})～(\d{1,2}:\d{2}))");
  if (table.empty()) return;

  // The first three columns (day, weekday, remarks) never hold a person.
  struct StaffColumn {
    std::size_t index;
    std::string name, role;
  };
  std::vector<StaffColumn> staff;
  const PdfTableRow& header = table.front();
  for (std::size_t i = 3; i < header.size(); ++i) {
    std::string h = clean_cell(header[i]);
    if (!h.empty()) staff.push_back({i, surname_of(h), role_of(h)});
  }

  for (std::size_t r = 1; r < table.size(); ++r) {
    const PdfTableRow& row = table[r];
    if (row.empty()) continue;
    std::optional<int> day = day_of(clean_cell(row[0]));
    if (!day) continue;
    ShiftList& list = out.days[*day];
    for (const StaffColumn& col : staff) {
      const std::string cell = col.index < row.size() ? clean_cell(row[col.index]) : std::string();
      if (auto m = range.match_start(cell)) list.push_back({col.name, col.role, m->str(1), m->str(2)});
    }
  }
}

}  // namespace internal

ShiftSchedule parse_shift(std::string_view path) {
  const PdfDocument doc = PdfDocument::open(path);
  ShiftSchedule out;
  bool month_found = false;
  for (int i = 0; i < doc.page_count(); ++i) {
    const PdfPage page = doc.page(i);
    if (!month_found) {
      out.month = internal::_month_of(page.text());
      month_found = !out.month.empty();
    }
    for (const PdfTable& table : find_tables(page.edges, page.glyphs)) internal::_add_table(table, out);
  }
  return out;
}

}  // namespace sorune
