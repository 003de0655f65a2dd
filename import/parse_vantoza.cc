#include "import/parse_vantoza.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/error.h"
#include "common/safe_text.h"
#include "common/text.h"
#include "import/export_limits.h"
#include "model/notation.h"

namespace sorune {

namespace {

// Below the last rule a band ends this far above the bottom edge: the page
// footer (page number, print date) lives there.
constexpr double kBottomMargin = 55;
// Half-width glyphs closer than this to the cluster's right edge join it.
constexpr double kJoinGap = 2.5;

std::size_t column_index(std::string_view column) {
  for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
    if (COLUMNS[i].name == column) return i;
  }
  throw ValueError("予約一覧にない列です: " + std::string(column));
}

const std::size_t kDateCol = column_index("予約日");
const std::size_t kTimeCol = column_index("予約時間");

// Nearest whole number, halves to the even neighbour (the default rounding
// mode of the floating-point environment).
double round_whole(double v) { return std::nearbyint(v); }

// Nearest tenth, halves to the even neighbour, judged on the exact binary
// value as printf does: 0.15 is really a little below the half and goes down.
double round_tenth(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return std::strtod(buf, nullptr);
}

// ASCII and everything below the CJK radicals, and the half-width katakana
// block, print at half width.
bool is_half(char32_t cp) { return cp < 0x2E80 || (cp >= 0xFF61 && cp <= 0xFF9F); }

std::string without_spaces(std::string_view s) {
  std::u32string out;
  for (char32_t cp : text::to_u32(s)) {
    if (!text::is_space(cp)) out += cp;
  }
  return text::to_utf8(out);
}

// Points to whole millimetres, the unit staff can measure a printout in.
long mm(double points) { return std::lround(points * 25.4 / 72); }

// A glyph that cannot take the half-width test stops the read. The message
// says where the glyph sits as staff would find it on the printout, and
// names a glyph that has no text at all by its number in the font.
[[noreturn]] void unreadable_glyph(const PdfGlyph& g, int page_number) {
  const std::string where = "予約一覧の " + std::to_string(page_number) + " ページ、上から約 " + std::to_string(mm(g.top)) +
                            " mm・左から約 " + std::to_string(mm(g.x0)) + " mm の所に、";
  std::string what;
  if (g.text.empty()) {
    what = "文字として読み取れない字があります（";
    if (g.glyph_id >= 0) what += "グリフ番号 " + std::to_string(g.glyph_id) + "。";
    what += "PDF にこの字の文字の情報が入っていません）。";
  } else {
    what = "1 文字として読めない字があります（「" + safe_text::quote(g.text) + "」が 1 つの字になっています）。";
  }
  throw ReadError(where + what + "予約一覧を出し直しても同じときは、このファイルを添えて、soruneを医院に入れた方にご連絡ください。");
}

struct Cluster {
  std::vector<const PdfGlyph*> glyphs;
  bool half = false;
  double top = 0;
  double x0 = 0;
  double x1 = 0;
};

// Sorts glyphs by (rounded top, x0), keeping the reader's order for ties.
void sort_reading(std::vector<const PdfGlyph*>& glyphs) {
  std::stable_sort(glyphs.begin(), glyphs.end(), [](const PdfGlyph* a, const PdfGlyph* b) {
    double ta = round_whole(a->top), tb = round_whole(b->top);
    if (ta != tb) return ta < tb;
    return a->x0 < b->x0;
  });
}

// The horizontal rules of a page: rounded to a tenth, each height once,
// ascending.
std::vector<double> rules_of(const PdfPage& page) {
  std::vector<double> rules;
  for (const PdfSegment& s : page.segments) {
    if (std::abs(s.top - s.bottom) < 0.5) rules.push_back(round_tenth(s.top));
  }
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
  return rules;
}

// The column texts of the glyphs of one band.
ListRow band_row(std::vector<const PdfGlyph*> glyphs, int page_number) {
  sort_reading(glyphs);

  std::vector<Cluster> clusters;
  for (const PdfGlyph* g : glyphs) {
    std::u32string cps = text::to_u32(g->text);
    if (cps.size() != 1) unreadable_glyph(*g, page_number);
    const bool half = is_half(cps[0]);
    const double top = round_whole(g->top);
    if (!clusters.empty()) {
      Cluster& last = clusters.back();
      if (half && last.half && top == last.top && g->x0 - last.x1 < kJoinGap) {
        last.glyphs.push_back(g);
        last.x1 = g->x1;
        continue;
      }
    }
    clusters.push_back(Cluster{{g}, half, top, g->x0, g->x1});
  }

  // A cluster goes whole into the column its centre falls in, so a patient
  // number or a clock time is never cut in two by a column bound.
  std::array<std::vector<const PdfGlyph*>, kListColumnCount> columns;
  for (const Cluster& c : clusters) {
    const double cx = (c.x0 + c.x1) / 2;
    for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
      if (COLUMNS[i].right >= cx) {
        columns[i].insert(columns[i].end(), c.glyphs.begin(), c.glyphs.end());
        break;
      }
    }
  }

  ListRow row;
  row.page = page_number;
  for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
    sort_reading(columns[i]);
    std::string joined;
    for (const PdfGlyph* g : columns[i]) joined += g->text;
    row.texts[i] = text::trim(joined);
  }
  return row;
}

}  // namespace

std::string& ListRow::operator[](std::string_view column) { return texts[column_index(column)]; }
const std::string& ListRow::operator[](std::string_view column) const { return texts[column_index(column)]; }

namespace internal {

std::vector<ListRow> _page_rows(const PdfPage& page, int page_number) {
  static const text::Regex time_range(R"(\d{1,2}:\d{2}～\d{1,2}:\d{2})");

  std::vector<ListRow> rows;
  const std::vector<double> rules = rules_of(page);
  if (rules.size() < 2) return rows;

  // The band between the first two rules holds the column headings.
  std::vector<std::pair<double, double>> bands;
  for (std::size_t i = 1; i + 1 < rules.size(); ++i) bands.emplace_back(rules[i], rules[i + 1]);
  bands.emplace_back(rules.back(), page.height - kBottomMargin);

  // The glyphs by vertical centre, so that each band finds its own by
  // binary search: a page of thousands of rules must not look at every
  // glyph once per band. Within a band the glyphs keep the reader's order.
  std::vector<std::pair<double, std::size_t>> by_centre;
  by_centre.reserve(page.glyphs.size());
  for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
    const double centre = (page.glyphs[i].top + page.glyphs[i].bottom) / 2;
    if (!std::isnan(centre)) by_centre.emplace_back(centre, i);
  }
  std::sort(by_centre.begin(), by_centre.end());

  for (const auto& [upper, lower] : bands) {
    auto first = std::lower_bound(by_centre.begin(), by_centre.end(), std::pair{upper, std::size_t{0}});
    std::vector<std::size_t> inside;
    for (auto it = first; it != by_centre.end() && it->first <= lower; ++it) inside.push_back(it->second);
    if (inside.empty()) continue;
    std::sort(inside.begin(), inside.end());
    std::vector<const PdfGlyph*> glyphs;
    glyphs.reserve(inside.size());
    for (std::size_t i : inside) glyphs.push_back(&page.glyphs[i]);
    ListRow row = band_row(std::move(glyphs), page_number);
    // Headings repeated on a page, totals, notes and blank rows have no range.
    if (time_range.search(row.texts[kTimeCol])) rows.push_back(std::move(row));
  }
  return rows;
}

bool _has_list_heading(const PdfPage& page) {
  const std::vector<double> rules = rules_of(page);
  if (rules.empty()) return false;
  // The headings stand under the first rule; with no second one (a list
  // printed without any row), everything down to the footer margin.
  const double upper = rules[0];
  const double lower = rules.size() >= 2 ? rules[1] : page.height - kBottomMargin;
  // Each glyph by its own centre: the headings are never read as a row, so
  // a glyph the row reader would refuse only fails to match here.
  std::vector<const PdfGlyph*> glyphs;
  for (const PdfGlyph& g : page.glyphs) {
    const double centre = (g.top + g.bottom) / 2;
    if (centre >= upper && centre <= lower) glyphs.push_back(&g);
  }
  sort_reading(glyphs);
  std::array<std::string, kListColumnCount> texts;
  for (const PdfGlyph* g : glyphs) {
    const double cx = (g->x0 + g->x1) / 2;
    for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
      if (COLUMNS[i].right >= cx) {
        texts[i] += g->text;
        break;
      }
    }
  }
  return without_spaces(texts[kDateCol]) == COLUMNS[kDateCol].name &&
         without_spaces(texts[kTimeCol]) == COLUMNS[kTimeCol].name;
}

}  // namespace internal

ListScan scan_pdf(std::string_view path) {
  const PdfDocument doc = PdfDocument::open(path);
  ListScan scan;
  for (int i = 0; i < doc.page_count(); ++i) {
    const PdfPage page = doc.page(i);
    std::vector<ListRow> page_rows = internal::_page_rows(page, i + 1);
    scan.table = scan.table || !page_rows.empty() || internal::_has_list_heading(page);
    scan.rows.insert(scan.rows.end(), std::make_move_iterator(page_rows.begin()),
                     std::make_move_iterator(page_rows.end()));
    // Checked page by page: the pages past the limit are never read.
    if (scan.rows.size() > EXPORT_MAX_ROWS) refuse_too_many_rows();
  }
  return scan;
}

std::vector<ListRow> parse_pdf(std::string_view path) { return scan_pdf(path).rows; }

std::vector<AppointmentRecord> clean(const std::vector<ListRow>& records) {
  static const text::Regex time_range(R"((\d{1,2}:\d{2})～(\d{1,2}:\d{2}))");
  // Half-width counseling chairs lose their first letter or voiced mark when
  // the printer squeezes them; the digit says which room.
  static const text::Regex counseling(R"(ｶ?ｳﾝｾﾘﾝｸﾞ?(\d))");

  std::vector<AppointmentRecord> out;
  out.reserve(records.size());
  std::string carried_date;
  for (const ListRow& row : records) {
    AppointmentRecord rec;

    if (auto m = time_range.search(row.texts[kTimeCol])) {
      rec[Field::kStart] = m->str(1);
      rec[Field::kEnd] = m->str(2);
    }

    // The list prints the date only on a day's first row.
    std::string date = without_spaces(row.texts[kDateCol]);
    if (!date.empty()) carried_date = date;
    rec[Field::kDate] = carried_date;

    // A long patient number spills into the name column as a separate run
    // of digits; names never hold ASCII digits.
    std::string name, digits;
    for (char c : row["氏名"]) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else {
        name += c;
      }
    }
    rec[Field::kName] = text::trim(name);
    rec[Field::kPatientNo] = text::trim(row["患者No"] + digits);

    const std::string& chair = row["チェア"];
    if (auto m = counseling.search(chair)) {
      rec[Field::kChair] = "カウンセリング" + m->str(1);
    } else {
      rec[Field::kChair] = chair;
    }

    rec[Field::kCategory] = row["区分"];
    rec[Field::kSex] = row["性別"];
    rec[Field::kAge] = row["年齢"];
    rec[Field::kStaff] = row["スタッフ"];
    rec[Field::kProcedure] = row["処置名"];
    rec[Field::kComplaint] = row["主訴"];
    rec[Field::kRemarks] = row["特記事項"];
    rec[Field::kCaution] = row["要注意"];
    out.push_back(std::move(rec));
  }

  // A jump back of more than two hours under one date means the next day's
  // printed date was not read and its rows were merged into this day.
  for (std::size_t i = 1; i < out.size(); ++i) {
    const AppointmentRecord& prev = out[i - 1];
    AppointmentRecord& cur = out[i];
    if (cur.date() == prev.date() && to_min(cur.start()) < to_min(prev.start()) - 120) cur.date_doubtful = true;
  }
  return out;
}

}  // namespace sorune
