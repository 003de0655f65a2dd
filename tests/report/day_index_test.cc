#include "report/day_index.h"

#include <gtest/gtest.h>

#include "report/report_html.h"
#include "tests/report/html_probe.h"

namespace sorune {

// A chip as the failure messages show it (found by argument-dependent lookup,
// so outside the unnamed namespace).
void PrintTo(const DayChip& c, std::ostream* os) {
  *os << "{" << c.key << " " << c.label << " " << c.count << " " << c.worst << (c.today ? " today" : "") << "}";
}

namespace {

using namespace std::chrono;
using probe::count;
using probe::has;
using probe::inner_all;

// A finding of `day` ("" for none), its message beginning with the day as
// the engine writes it.
Issue finding(Severity level, const std::string& day, const std::string& rest) {
  return {std::move(level), Category::kOutsideHours, day.empty() ? rest : day + " " + rest, day};
}

DayChip chip(std::string key, std::string label, int count, std::string worst, bool today = false) {
  DayChip c;
  c.key = std::move(key);
  c.label = std::move(label);
  c.count = count;
  c.worst = std::move(worst);
  c.today = today;
  return c;
}

const std::vector<Issue> kFindings = {
    finding(Severity::note(), "令和8.07.06", "a"),
    finding(Severity::warning(), "令和10.01.05", "b"),
    finding(Severity::from_text("要相談"), "令和8.07.04", "c"),
    finding(Severity::error(), "令和8.07.06", "d"),
    finding(Severity::warning(), "", "日付で始まらない e"),
    finding(Severity::warning(), "令和8.07.06", "f"),
    finding(Severity::note(), "令和8.07.04", "g"),
    // The day is the finding's field: a date at the start of a message
    // without one makes no day.
    finding(Severity::error(), "", "令和8.07.04 で始まるが日付のない指摘"),
};

// Counts per day, the most serious level, calendar order (令和10 after 令和9
// and 令和8), undated findings last, and today's chip by the injected date.
TEST(DayIndexTest, ChipsPerDay) {
  struct Case {
    const char* name;
    year_month_day today;
    std::vector<DayChip> expected;
  };
  const std::vector<DayChip> plain = {
      chip("令和8.07.04", "7/4（土）", 2, "note"),   chip("令和8.07.06", "7/6（月）", 3, "err"),
      chip("令和10.01.05", "1/5（水）", 1, "warn"), chip("", "日付なし", 2, "err")};
  std::vector<DayChip> on_6 = plain;
  on_6[1].today = true;
  std::vector<DayChip> on_5 = plain;
  on_5.insert(on_5.begin() + 1, chip("令和8.07.05", "7/5（日）", 0, "", true));
  const std::vector<Case> cases = {
      {"today has findings", 2026y / 7 / 6, on_6},
      {"today in the period without findings", 2026y / 7 / 5, on_5},
      {"today before the period", 2026y / 7 / 3, plain},
      {"today after the period", 2028y / 1 / 6, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(day_chips(kFindings, "令和8.07.04", "令和10.01.05", c.today), c.expected);
  }
  EXPECT_TRUE(day_chips({}, "", "", 2026y / 7 / 6).empty());
  // No readable period: no chip for today.
  EXPECT_EQ(day_chips({finding(Severity::note(), "", "x")}, "—", "—", 2026y / 7 / 6),
            (std::vector<DayChip>{chip("", "日付なし", 1, "note")}));
}

// Every card carries the data-day of exactly one chip, and each chip's
// count is the number of cards carrying its value.
TEST(DayIndexTest, CardsAndChipsShareTheirDays) {
  const Settings s(DEFAULTS());
  const std::string html = render_html({}, kFindings, {}, nullptr, nullptr, "", "", false, &s);
  const std::string nav = inner_all(html, "<nav class=\"day-index\" id=\"day-index\" aria-label=\"指摘の絞り込み\" hidden>").at(0);
  const std::vector<std::pair<std::string, int>> expected = {
      {"令和8.07.04", 2}, {"令和8.07.06", 3}, {"令和10.01.05", 1}, {"nodate", 2}};
  std::size_t at = 0;
  for (const auto& [day, n] : expected) {
    SCOPED_TRACE(day);
    const std::string attr = "data-day=\"" + day + "\"";
    at = nav.find(attr, at);
    ASSERT_NE(at, std::string::npos) << "chip in calendar order";
    EXPECT_TRUE(has(nav.substr(at), "<span class=\"dc-n\">" + std::to_string(n) + "件</span>"));
    EXPECT_EQ(count(html, "<div class=\"card ") , kFindings.size());
    EXPECT_EQ(count(html, attr + "><div class=\"card-head\">"), static_cast<std::size_t>(n));
  }
  EXPECT_EQ(count(html, std::string(DAY_INDEX_SCRIPT)), 1u);
}

TEST(DayIndexTest, MarkupEscapesAndMarksToday) {
  EXPECT_EQ(day_index_html({}), "");
  const std::string nav = day_index_html({chip("令和8.07.04\"<", "7/4（土）", 2, "warn", true), chip("", "日付なし", 1, "note")});
  EXPECT_TRUE(has(nav, "<button type=\"button\" class=\"dchip warn today\" data-day=\"令和8.07.04&quot;&lt;\" "
                       "aria-pressed=\"false\" title=\"いちばん重い指摘: 警告\"><span class=\"dc-lv\"></span>7/4（土）"
                       "<span class=\"dc-n\">2件</span><span class=\"dc-today\">今日</span></button>"));
  EXPECT_TRUE(has(nav, "data-day=\"nodate\""));
  EXPECT_EQ(count(nav, "今日"), 1u);
  EXPECT_EQ(card_day_attr(finding(Severity::note(), "令和8.07.04", "x")), "令和8.07.04");
  EXPECT_EQ(card_day_attr(finding(Severity::note(), "令和8.07.04(土)\"<", "x")), "令和8.07.04(土)&quot;&lt;");
  EXPECT_EQ(card_day_attr(finding(Severity::note(), "", "令和8.07.04 x")), "nodate");
}

}  // namespace
}  // namespace sorune
