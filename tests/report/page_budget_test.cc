// The result page stays small enough to open: each long section (finding
// cards, the dashboard's day cards, information blocks) shows a whole
// beginning of itself within its budget, and one closing line counts the rest.
#include "report/page_budget.h"

#include <gtest/gtest.h>

#include "report/dashboard.h"
#include "report/report_html.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::count;
using probe::has;

TEST(PageBudgetTest, AppendsAWholeBeginningAndCountsTheRest) {
  struct Case {
    const char* what;
    std::size_t budget;
    std::vector<std::string> items;
    std::string shown;
    std::size_t left_out;
  };
  const std::vector<Case> cases = {
      {"all fit, the last one exactly", 10, {"abcd", "efghij"}, "abcdefghij", 0},
      {"one too many", 10, {"abcd", "efghij", "k"}, "abcdefghij", 1},
      {"a smaller item after a left-out one stays out too", 10, {"abcd", "efghijklm", "x"}, "abcd", 2},
      {"nothing fits", 3, {"abcd", "e"}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageBudget budget(c.budget);
    std::string out;
    int built = 0;
    for (const std::string& item : c.items) {
      budget.add(out, [&] {
        ++built;
        return item;
      });
    }
    EXPECT_EQ(out, c.shown);
    EXPECT_EQ(budget.left_out(), c.left_out);
    // Once one item is left out, no later one is even built.
    EXPECT_LE(static_cast<std::size_t>(built), c.items.size() - c.left_out + 1);
  }
}

AppointmentRecord booking(const std::string& date) {
  AppointmentRecord r;
  r[Field::kDate] = date;
  r[Field::kStart] = "9:00";
  r[Field::kEnd] = "9:30";
  return r;
}

TEST(PageBudgetTest, CardsPastTheBudgetAreCountedNotShown) {
  // 12,000 findings of about 1.3 KB of markup each: twice what the cards may
  // take. Warnings come first in the engine's order, errors last.
  const Settings s(DEFAULTS());
  const std::string filler(1000, 'x');
  std::vector<Issue> issues;
  for (int i = 0; i < 8000; ++i) issues.push_back({Severity::warning(), Category::kOutsideHours, "令和8.07.06 警告" + filler});
  for (int i = 0; i < 4000; ++i) issues.push_back({Severity::error(), Category::kChairSharing, "令和8.07.06 エラー" + filler});
  const std::string html = render_html({booking("令和8.07.06")}, issues, {}, nullptr, nullptr, "", "", false, &s);

  const std::size_t shown = count(html, "<div class=\"card ");
  EXPECT_LT(html.size(), CARD_BUDGET_BYTES + (1u << 20));
  EXPECT_GT(shown, 4000u);
  EXPECT_LT(shown, issues.size());
  // Every error is shown: the budget takes the cards in the order of levels.
  EXPECT_EQ(count(html, "<div class=\"card err\""), 4000u);
  EXPECT_TRUE(has(html, "<div class=\"nocard\">ほか " + std::to_string(issues.size() - shown) +
                            " 件の指摘は、ページが大きくなりすぎるため載せていません。"));
  // The counters still count every finding.
  EXPECT_EQ(probe::inner(html, "<div class=\"count err\">"), "<div class=\"n\">4000</div><div class=\"t\">エラー（要修正）</div>");
  EXPECT_EQ(probe::inner(html, "<div class=\"count warn\">"), "<div class=\"n\">8000</div><div class=\"t\">警告（要確認）</div>");
}

TEST(PageBudgetTest, DayCardsPastTheBudgetAreCountedNotShown) {
  const Settings s(DEFAULTS());
  // 7,392 days of 36 slots with room on every chair (rows as compact data,
  // about 1.4 KB a day); the first half empty and the second half full, so the
  // totals show whether every day counted.
  const std::vector<std::string> chairs = {"DH1", "DH2", "DH3", "DH4", "DH5", "DH6", "DH7", "DH8"};
  DayStats stats;
  int n = 0;
  for (int year = 8; year < 30; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 28; ++day, ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "令和%d.%02d.%02d", year, month, day);
        std::vector<SlotStat>& slots = stats[key];
        for (int t = 540; t < 540 + 36 * 15; t += 15) slots.push_back({t, n < 3696 ? 0 : 8, 8, chairs, false});
      }
    }
  }
  const std::string html = _dashboard(&stats, &s);
  const std::size_t shown = count(html, "<details class=\"day ");
  EXPECT_LT(html.size(), DAY_BUDGET_BYTES + (64u << 10));
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, stats.size());
  EXPECT_TRUE(has(html, "<div class=\"line\">ほか " + std::to_string(stats.size() - shown) + " 日分は、"));
  // Half of all slot units are booked, the days left out included.
  EXPECT_TRUE(has(html, "<div class=\"fill-pct\">50.0<span class=\"pct-unit\">%</span></div>")) << html.substr(0, 3000);
}

TEST(PageBudgetTest, InformationBlocksPastTheBudgetAreCountedNotShown) {
  const Settings s(DEFAULTS());
  std::vector<InfoBlock> infos;
  for (int i = 0; i < 1000; ++i) {
    infos.push_back({InfoKind::kSpecialSlots, "令和8.07.06 特殊枠", std::vector<std::string>(40, "  9:00～9:30 [訪問] " + std::string(80, 'y'))});
  }
  const std::string html = render_html({booking("令和8.07.06")}, {}, infos, nullptr, nullptr, "", "", false, &s);
  const std::size_t shown = count(html, "<details class=\"info\">");
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, infos.size());
  EXPECT_LT(html.size(), INFO_BUDGET_BYTES + (1u << 20));
  EXPECT_TRUE(has(html, "<div class=\"nocard\">ほか " + std::to_string(infos.size() - shown) + " 件の参考情報は、"));
}

}  // namespace
}  // namespace sorune
