/*
 * Builds days of slots by hand, renders them with _dashboard and reads the figures back out of the
 * HTML. The helpers slot and day_with make the input, and cards_of turns a page into one record
 * for each open day, so that a test can compare class, bar width and text separately. The unit
 * behind the figures is one chair for one slot: at the default 15 minutes, four units read as 1時間.
 * The functions in internal are also called directly where a rule is easier to see without the
 * page around it, and one test takes its statistics from patrol to check the engine and the page
 * together.
 */
#include "report/dashboard.h"

#include <gtest/gtest.h>

#include "check/patrol.h"
#include "report/page_helpers.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::count;
using probe::has;
using probe::inner;
using probe::inner_all;

// The default free list of a slot, whatever its numbers say. A full slot made with it still names
// eight free chairs, so the page has to limit the list by cap minus book.
const std::vector<std::string> kChairs = {"DH1", "DH2", "DH3", "DH4", "DH5", "DH6", "DH7", "Dr1"};

// lunch comes before free here, the reverse of the order in SlotStat, so that a lunch slot can be
// made without naming chairs.
SlotStat slot(int t, int book, int cap, bool lunch = false, std::vector<std::string> free = kChairs) {
  return {t, book, cap, std::move(free), lunch};
}

// A day whose only non-lunch slots book `book` of `cap`, in one slot each of
// capacity `per_slot`.
std::vector<SlotStat> day_with(int cap, int book) {
  std::vector<SlotStat> out;
  // Fills from the front: day_with(16, 12) gives 8/8 at 540 and 4/8 at 555. The last slot takes
  // what is left of the capacity, so 125 ends in a slot of 5. A capacity of 0 gives a day without
  // slots, and bookings beyond the capacity are dropped.
  for (int t = 540; cap > 0; t += 15) {
    int c = std::min(cap, 8), b = std::min(book, c);
    out.push_back(slot(t, b, c));
    cap -= c;
    book -= b;
  }
  return out;
}

Settings defaults() { return Settings(DEFAULTS()); }

// The month form: staff by day number within one month, with by_date left unset. Days not in the
// list have no entry at all, which is what the closed-day test relies on.
ShiftSchedule month_schedule(const std::string& month, const std::vector<int>& days, const ShiftList& entries) {
  ShiftSchedule s;
  s.month = month;
  for (int d : days) s.days[d] = entries;
  return s;
}

// One open day's card as text. cls is the class its tag was found under; width and pct are kept
// apart because the bar and the label are written separately.
struct DayCard {
  std::string cls, date, width, pct, empty, body;
};

std::vector<DayCard> cards_of(const std::string& html) {
  std::vector<DayCard> out;
  // A closed day has the class closed and is not collected here; tests look for it themselves. The
  // whole opening tag is matched, so a card with an added attribute such as open would be missed
  // as well.
  for (const std::string cls : {"good", "mid", "bad"}) {
    for (const std::string& el : inner_all(html, "<details class=\"day " + cls + "\">")) {
      std::string bar = inner(el, "<span class=\"d-bar\">");
      std::size_t w = bar.find("width:");
      // Takes what stands between "width:" and the next quote, such as 81%. The 6 is the length of
      // "width:". A card without a bar gives an empty width.
      out.push_back({cls, inner(el, "<span class=\"d-date\">"), w == std::string::npos ? "" : bar.substr(w + 6, bar.find('"', w) - w - 6),
                     inner(el, "<span class=\"d-pct " + cls + "\">"), inner(el, "<span class=\"d-empty\">"),
                     inner(el, "<div class=\"day-body\">")});
    }
  }
  // The cards were collected class by class, so they are put back in date order. The order is that
  // of the text: 7/10 would come before 7/2, so a test that picks cards by index needs dates that
  // sort correctly as text.
  std::sort(out.begin(), out.end(), [](const DayCard& a, const DayCard& b) { return a.date < b.date; });
  return out;
}

TEST(DashboardTest, DaySummaryCapsOverbookingAndSplitsLunch) {
  std::vector<SlotStat> slots = {slot(540, 8, 8), slot(555, 5, 8), slot(570, 10, 8), slot(690, 3, 6, true),
                                 slot(705, 9, 6, true)};
  // Order: capacity and bookings outside lunch, then the same for lunch. Bookings are capped slot
  // by slot: 8 + 5 + 8 = 21 of 24 (the 10 counts as 8), and 3 + 6 = 9 of 12 (the 9 counts as 6).
  // Capping only the sum would give 23 and hide the three free units at 555.
  EXPECT_EQ(internal::_day_summary(slots), (internal::DaySummary{24, 21, 12, 9}));
  EXPECT_EQ(internal::_day_summary({}), (internal::DaySummary{0, 0, 0, 0}));
}

TEST(DashboardTest, FillClassBoundaries) {
  // Both limits belong to the better class, and the rate is compared unrounded: 89.999 stays mid
  // although it would print as 90.
  const std::pair<double, std::string> cases[] = {
      {100, "good"}, {90, "good"}, {89.999, "mid"}, {75, "mid"}, {74.99, "bad"}, {0, "bad"}};
  for (const auto& [pct, cls] : cases) EXPECT_EQ(internal::_fill_cls(pct), cls) << pct;
}

TEST(DashboardTest, SlotRowDotsCountAndBookableChairs) {
  // 555 minutes is 9 × 60 + 15, so 09:15, and the second argument adds the slot length for the
  // end. Five dots on and three off make up the capacity of 8.
  EXPECT_EQ(internal::_slot_row(slot(555, 5, 8, false, {"DH2", "DH3", "DH4"}), 15),
            "<div class=\"slot\"><span class=\"time\">09:15〜09:30</span><span class=\"dots\">"
                "<span class=\"dot on\">●</span><span class=\"dot on\">●</span><span class=\"dot on\">●</span>"
                "<span class=\"dot on\">●</span><span class=\"dot on\">●</span><span class=\"dot off\">●</span>"
                "<span class=\"dot off\">●</span><span class=\"dot off\">●</span></span><span class=\"cnt\">5/8</span>"
                "<span class=\"free\">空き: DH2, DH3, DH4</span></div>\n");
  // Four chairs physically free but two bookable: only the first two are offered.
  std::string row = internal::_slot_row(slot(600, 2, 4, false, {"DH4", "DH5", "Dr1", "Dr2"}), 15);
  // 4 − 2 = 2 units are left, so the list stops after two names.
  EXPECT_EQ(inner(row, "<span class=\"free\">"), "空き: DH4, DH5");
  // Over capacity: all dots booked, none free, no chair list.
  row = internal::_slot_row(slot(600, 10, 8), 15);
  // The dots stop at the capacity while the count keeps the real number, so overbooking stays
  // visible as 10/8.
  EXPECT_EQ(count(row, "dot on"), 8u);
  EXPECT_EQ(count(row, "dot off"), 0u);
  EXPECT_EQ(inner(row, "<span class=\"cnt\">"), "10/8");
  EXPECT_FALSE(has(row, "class=\"free\""));
  // Chair names are data: escaped.
  EXPECT_EQ(inner(internal::_slot_row(slot(600, 0, 1, false, {"<DH&1>"}), 15), "<span class=\"free\">"), "空き: &lt;DH&amp;1&gt;");
}

TEST(DashboardTest, DayCardFiguresAndRows) {
  Settings s = defaults();
  // 13 of 16 units are booked and 3 are left: 3 × 15 minutes = 0.75 hours.
  DayStats stats = {{"令和8.07.04", {slot(540, 8, 8), slot(555, 5, 8)}}};
  std::string html = _dashboard(&stats, &s);
  auto cards = cards_of(html);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].cls, "mid");  // 13 of 16 = 81.25 %
  EXPECT_EQ(cards[0].date, "7/4（土）");
  EXPECT_EQ(cards[0].width, "81%");
  EXPECT_EQ(cards[0].pct, "81%");
  EXPECT_EQ(cards[0].empty, "空き 0.75時間");
  // Only the slot with room gets a row; the full one at 540 is left out.
  EXPECT_EQ(count(cards[0].body, "<div class=\"slot\">"), 1u);
  EXPECT_EQ(inner(cards[0].body, "<span class=\"cnt\">"), "5/8");
  EXPECT_FALSE(has(html, "<details class=\"day mid\" open"));
  // The period: 81.25 shown with one decimal, rounded half to even.
  EXPECT_EQ(inner(html, "<div class=\"fill-pct\">"), "81.2<span class=\"pct-unit\">%</span>");
  EXPECT_TRUE(has(html, "<div class=\"fillbox mid\">"));
  // Booked hours first, then free ones: 13 and 3 units of a quarter hour.
  EXPECT_EQ(inner_all(inner(html, "<div class=\"fill-detail\">"), "<b>"),
            (std::vector<std::string>{"3.25時間", "0.75時間"}));
  EXPECT_TRUE(has(html, "<div>🪑 埋まっている枠: <b>3.25時間</b></div><div>🕳️ 空いている枠（売れ残り）: <b>0.75時間</b></div>"));
  EXPECT_TRUE(has(html, sorune_img("fly", "sorune sorune-fill")));
  EXPECT_EQ(inner(html, "<div class=\"fill-label\">"), "期間全体の予約埋まり率");
  // rfind with position 0 matches at the start only, so this checks that the section begins with
  // the heading.
  EXPECT_EQ(html.rfind("<h2>🈳 空き枠ダッシュボード <span class=\"sub\">〜 予約枠は医院の在庫。売れ残りゼロを目指そう！〜</span></h2>", 0), 0u);
}

TEST(DashboardTest, PercentagesRoundHalfToEven) {
  Settings s = defaults();
  // 62.5 -> 62, 87.5 -> 88, 89.6 -> 90 (still mid: the unrounded rate decides), 0.5 -> 0.
  DayStats stats = {{"令和8.07.01", day_with(8, 5)},
                    {"令和8.07.02", day_with(8, 7)},
                    {"令和8.07.03", day_with(125, 112)},
                    {"令和8.07.06", day_with(200, 1)}};
  // The rates come from 5/8, 7/8, 112/125 and 1/200. The halves 62.5, 87.5 and 0.5 can be held
  // exactly in a double, so they are true ties and show the rounding rule.
  auto cards = cards_of(_dashboard(&stats, &s));
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].pct, "62%");
  EXPECT_EQ(cards[0].cls, "bad");
  EXPECT_EQ(cards[1].pct, "88%");
  EXPECT_EQ(cards[1].width, "88%");
  EXPECT_EQ(cards[1].cls, "mid");
  EXPECT_EQ(cards[2].pct, "90%");
  EXPECT_EQ(cards[2].cls, "mid");
  EXPECT_EQ(cards[3].pct, "0%");
  // Period: 125 of 341 = 36.656... -> 36.7.
  EXPECT_EQ(inner(_dashboard(&stats, &s), "<div class=\"fill-pct\">"), "36.7<span class=\"pct-unit\">%</span>");
}

TEST(DashboardTest, SoldOutDayWithLunchVacancies) {
  Settings s = defaults();
  // Outside lunch the day is full, 8 of 8. The lunch slots have two units free, which must lower
  // neither the rate nor the class.
  DayStats stats = {{"令和8.07.04", {slot(540, 8, 8), slot(690, 6, 8, true, {"DH7", "Dr1", "Dr2"}), slot(705, 8, 8, true)}}};
  auto cards = cards_of(_dashboard(&stats, &s));
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].cls, "good");
  EXPECT_EQ(cards[0].pct, "100%");
  EXPECT_EQ(cards[0].empty, "満枠✨");
  const std::string& body = cards[0].body;
  // The sold-out line stands in for the rows outside lunch; the lunch part follows with its own
  // free time, 2 units = 0.5 hours.
  EXPECT_EQ(body.rfind("<div class=\"line\">空き枠なし！完売です 🎉</div><div class=\"lunch-sub\">"
                       "🍱 昼休み帯 11:30〜14:30（交代休憩のため参考）<span class=\"lunch-note\">空き 0.5時間</span></div>",
                       0),
            0u);
  // The single row is the 11:30 lunch slot. The one at 11:45 is full and gets none.
  ASSERT_EQ(count(body, "<div class=\"slot\">"), 1u);
  EXPECT_EQ(inner(body, "<span class=\"time\">"), "11:30〜11:45");
  EXPECT_EQ(inner(body, "<span class=\"free\">"), "空き: DH7, Dr1");
}

TEST(DashboardTest, DaysWithMostFreeCapacity) {
  Settings s = defaults();
  // Empty 12, 12, 8 and 20 units.
  DayStats stats = {{"令和8.07.01", day_with(16, 4)},
                    {"令和8.07.02", day_with(16, 4)},
                    {"令和8.07.03", day_with(16, 8)},
                    {"令和8.07.06", day_with(32, 12)}};
  // At most three days, the most free units first and the earlier date first on a tie: 20 units (5
  // hours), then 7/1 and 7/2 with 12 each. 7/3 with 8 drops out. 12 of 32 is 37.5 %, which rounds
  // to the even 38.
  EXPECT_EQ(inner(_dashboard(&stats, &s), "<div class=\"worst\">"),
            "🚩 空きが多い日: <span class=\"w-day\"><b>7/6（月）</b> 空き 5時間（埋まり 38%）</span>　<span class=\"w-day\"><b>7/1（水）</b> 空き 3時間（埋まり 25%）</span>　<span class=\"w-day\"><b>7/2（木）</b> 空き 3時間（埋まり 25%）</span>");

  // A full day is not used to fill the list up to three; 7/2 with 2 free units stands alone.
  DayStats one = {{"令和8.07.01", day_with(8, 8)}, {"令和8.07.02", day_with(8, 6)}};
  EXPECT_EQ(inner(_dashboard(&one, &s), "<div class=\"worst\">"), "🚩 空きが多い日: <span class=\"w-day\"><b>7/2（木）</b> 空き 0.5時間（埋まり 75%）</span>");

  // With no free unit on any day the whole box is left out, not shown empty.
  DayStats full = {{"令和8.07.01", day_with(8, 8)}, {"令和8.07.02", {}}};
  std::string html = _dashboard(&full, &s);
  EXPECT_FALSE(has(html, "class=\"worst\""));
  // A day without any capacity counts as full.
  EXPECT_EQ(count(html, "<details class=\"day good\">"), 2u);
}

TEST(DashboardTest, NoCapacityAtAllIsAFullPeriod) {
  Settings s = defaults();
  // Both days have a capacity of 0, one through a slot without chairs and one through having no
  // slots. The rate would be 0 divided by 0; the page must show 100.
  DayStats stats = {{"令和8.07.04", {slot(540, 0, 0)}}, {"不明な日<1>", {}}};
  std::string html = _dashboard(&stats, &s);
  EXPECT_EQ(inner(html, "<div class=\"fill-pct\">"), "100.0<span class=\"pct-unit\">%</span>");
  EXPECT_TRUE(has(html, "<div class=\"fillbox good\">"));
  std::string party = sorune_img("party", "sorune sorune-fill");
  // Guards the next check: an empty image string would be found in any page.
  ASSERT_FALSE(party.empty());
  EXPECT_TRUE(has(html, party));
  // A key that is no Reiwa date shows its own text, escaped.
  EXPECT_TRUE(has(html, "<span class=\"d-date\">不明な日&lt;1&gt;</span>"));
}

// The engine cuts the day by the settings' slot length; the dashboard's slot
// rows and hour figures follow it, so one booked hour reads 1時間 whatever
// the length. Opening 09:00-17:30 with lunch 11:30-14:30 and 9 chairs
// without a schedule: 5.5 hours of 9 chairs outside lunch, 3 hours inside.
TEST(DashboardTest, FollowsTheSlotLengthOfTheSettings) {
  // gap_rows counts the rows outside lunch and lunch_rows those inside. Nothing but the one booked
  // hour is taken, so each slot has room and gets a row.
  struct Case {
    int slot_min;
    std::string first_row, last_row;
    std::size_t gap_rows, lunch_rows;
  };
  // 5.5 hours are 330 minutes and lunch is 180: at 15 minutes 22 and 12 rows, at 10 minutes 33 and
  // 18, at 30 minutes 11 and 6.
  const Case cases[] = {
      {15, "09:00〜09:15", "17:15〜17:30", 22, 12},
      {10, "09:00〜09:10", "17:20〜17:30", 33, 18},
      {30, "09:00〜09:30", "17:00〜17:30", 11, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot_min);
    Json m = DEFAULTS();
    m["slot_min"] = c.slot_min;
    const Settings s(m);
    AppointmentRecord r;
    r[Field::kDate] = "令和8.07.06";
    r[Field::kStart] = "9:00";
    r[Field::kEnd] = "10:00";
    r[Field::kChair] = "DH1";
    // The statistics come from the engine under the same settings the page gets. If the two used
    // different slot lengths, the hours below would be wrong by that ratio.
    const PatrolResult run = patrol({r}, nullptr, &s);
    const std::string html = _dashboard(&run.stats, &s);

    // 9 chairs × 5.5 hours = 49.5 chair hours, less the one booked. Lunch adds 9 × 3 = 27 and
    // stays out of this total.
    EXPECT_EQ(inner_all(inner(html, "<div class=\"fill-detail\">"), "<b>"),
              (std::vector<std::string>{"1時間", "48.5時間"}));
    EXPECT_EQ(inner(html, "<span class=\"d-empty\">"), "空き 48.5時間");
    EXPECT_EQ(inner(html, "<span class=\"lunch-note\">"), "空き 27時間");
    EXPECT_EQ(inner(html, "<div class=\"worst\">"), "🚩 空きが多い日: <span class=\"w-day\"><b>7/6（月）</b> 空き 48.5時間（埋まり 2%）</span>");
    const std::vector<std::string> times = inner_all(html, "<span class=\"time\">");
    // Must be an ASSERT: the index taken below is only valid with this many rows.
    ASSERT_EQ(times.size(), c.gap_rows + c.lunch_rows);
    EXPECT_EQ(times.front(), c.first_row);
    // The rows outside lunch come first and the lunch rows after them, so this is the last slot of
    // the day and not the last row of the page.
    EXPECT_EQ(times[c.gap_rows - 1], c.last_row);
  }
}

// A day the shift schedule shows as closed has no capacity: its card reads
// 休診 with the slots that hold bookings anyway, and it counts in no total
// and no ranking. A day the schedule does not speak for stays an open day.
// 7/6 is open (16 units, 12 booked); 7/7 has 2 bookings at 9:00 and 16
// units of chairs.
TEST(DashboardTest, ClosedDaysHaveNoCapacity) {
  const Settings s = defaults();
  const DayStats booked = {{"令和8.07.06", day_with(16, 12)}, {"令和8.07.07", {slot(540, 2, 8), slot(555, 0, 8)}}};
  const DayStats unbooked = {{"令和8.07.06", day_with(16, 12)}, {"令和8.07.07", {slot(540, 0, 8), slot(555, 0, 8)}}};
  const ShiftList staff = {{"田中", "DH", "9:00", "18:00"}};
  const ShiftSchedule july_6_only = month_schedule("2026-07", {6}, staff);
  const ShiftSchedule june = month_schedule("2026-06", {6, 7}, staff);
  ShiftSchedule by_date_july, by_date_to_6th;
  // by_date is optional, and emplace makes it present but empty. Until then the schedule would be
  // read in its month form.
  by_date_july.by_date.emplace();
  by_date_to_6th.by_date.emplace();
  // 7/7 has no entry but lies between the first and last dated days, so the schedule speaks for it
  // and it counts as closed. In the next line the dates end on 7/6, so 7/7 stays open.
  for (const std::string d : {"2026-07-01", "2026-07-06", "2026-07-31"}) (*by_date_july.by_date)[d] = staff;
  for (const std::string d : {"2026-06-01", "2026-07-06"}) (*by_date_to_6th.by_date)[d] = staff;
  const ShiftSchedule nothing;

  struct Case {
    std::string what;
    const DayStats* stats;
    const ShiftSchedule* shift;
    bool closed;  // 7/7 shown as 休診
    // The booked and the free hours of the period, in that order.
    std::vector<std::string> totals;
    std::string worst;
  };
  // 7/7 as an open day: 2 of 16 units is 12.5 %, rounded to the even 12, and 14 free units are 3.5
  // hours. Together with 7/6 that makes 14 booked and 18 free units, so 3.5 and 4.5 hours. With
  // 7/7 closed, only the 12 and 4 of 7/6 remain.
  const std::string both = "🚩 空きが多い日: <span class=\"w-day\"><b>7/7（火）</b> 空き 3.5時間（埋まり 12%）</span>　<span class=\"w-day\"><b>7/6（月）</b> 空き 1時間（埋まり 75%）</span>";
  const std::vector<Case> cases = {
      {"month form, 7/7 listed with nobody, booked", &booked, &july_6_only, true, {"3時間", "1時間"},
       "🚩 空きが多い日: <span class=\"w-day\"><b>7/6（月）</b> 空き 1時間（埋まり 75%）</span>"},
      {"month form, closed without treatment bookings", &unbooked, &july_6_only, true, {"3時間", "1時間"},
       "🚩 空きが多い日: <span class=\"w-day\"><b>7/6（月）</b> 空き 1時間（埋まり 75%）</span>"},
      {"by-date form, 7/7 inside the dated days", &booked, &by_date_july, true, {"3時間", "1時間"},
       "🚩 空きが多い日: <span class=\"w-day\"><b>7/6（月）</b> 空き 1時間（埋まり 75%）</span>"},
      {"schedule of another month", &booked, &june, false, {"3.5時間", "4.5時間"}, both},
      {"by-date form ending before 7/7", &booked, &by_date_to_6th, false, {"3.5時間", "4.5時間"}, both},
      {"no schedule", &booked, nullptr, false, {"3.5時間", "4.5時間"}, both},
      {"empty schedule", &booked, &nothing, false, {"3.5時間", "4.5時間"}, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string html = _dashboard(c.stats, &s, c.shift);
    EXPECT_EQ(inner_all(inner(html, "<div class=\"fill-detail\">"), "<b>"), c.totals);
    EXPECT_EQ(inner(html, "<div class=\"worst\">"), c.worst);
    const std::vector<std::string> closed = inner_all(html, "<details class=\"day closed\">");
    const std::vector<DayCard> open = cards_of(html);
    ASSERT_EQ(closed.size(), c.closed ? 1u : 0u);
    // Checked before open[0] is read; a closed day leaves the open cards and must not appear in
    // both lists.
    ASSERT_EQ(open.size(), c.closed ? 1u : 2u);
    EXPECT_EQ(open[0].date, "7/6（月）");
    if (!c.closed) {
      // Nothing the schedule does not close changes: the page is the one without it.
      EXPECT_EQ(html, _dashboard(c.stats, &s));
      continue;
    }
    const std::string& card = closed[0];
    EXPECT_EQ(inner(card, "<span class=\"d-date\">"), "7/7（火）");
    EXPECT_EQ(inner(card, "<span class=\"d-pct closed\">"), "休診");
    EXPECT_FALSE(has(card, "d-fill"));
    EXPECT_FALSE(has(card, "dot off"));
    EXPECT_FALSE(has(card, "空き: "));
    // Compares addresses: the table points at one of the two statistics above, and this tells
    // which.
    const bool with_bookings = c.stats == &booked;
    EXPECT_EQ(inner(card, "<span class=\"d-empty\">"), with_bookings ? "予約あり" : "");
    // Only the 9:00 slot holds bookings. The empty slot at 9:15 is no vacancy on a closed day and
    // gets no row.
    EXPECT_EQ(inner_all(card, "<span class=\"time\">"),
              with_bookings ? std::vector<std::string>{"09:00〜09:15"} : std::vector<std::string>{});
    if (with_bookings) {
      // The number of bookings alone; 2/8 would suggest that six places could still be sold.
      EXPECT_EQ(inner(card, "<span class=\"cnt\">"), "2件");
    }
  }
}

// A long period's rows as compact data: start, book, cap and the bookable
// chairs as numbers of the page's chair table, lunch slots apart.
TEST(DashboardTest, SlotDataOfALongPeriod) {
  // A chair gets its number when it is first written, and the table is kept across calls. The
  // order of the calls below therefore decides the numbers.
  internal::ChairTable chairs;
  std::vector<SlotStat> slots = {slot(540, 8, 8), slot(555, 5, 8, false, {"DH2", "DH3", "DH4", "DH5"}),
                                 slot(570, 10, 8), slot(585, 0, 2, false, {"DH4", "Dr1"}),
                                 slot(600, 1, 3, false, {}), slot(690, 2, 4, true, {"DH5", "DH2", "DH6"})};
  // Full and overbooked slots (540, 570) are left out. At 555 three units are free, so three of
  // four chairs are written and numbered 0 to 2. At 585 DH4 is 2 again and Dr1 becomes 3. At 600
  // there are no chairs, and the last field stays empty after its dot.
  EXPECT_EQ(internal::_slot_data(slots, false, chairs), "555.5.8.0-1-2,585.0.2.2-3,600.1.3.");
  // Two of the three chairs are written: DH5 is new and becomes 4, DH2 keeps 0. DH6 is cut off and
  // so never enters the table.
  EXPECT_EQ(internal::_slot_data(slots, true, chairs), "690.2.4.4-0");
  EXPECT_EQ(chairs.names, (std::vector<std::string>{"DH2", "DH3", "DH4", "Dr1", "DH5"}));
  EXPECT_EQ(internal::_slot_data({slot(540, 8, 8), slot(555, 9, 8)}, false, chairs), "");
}

// Below LAZY_ROWS_FROM rows the rows are markup; from it on, every day's rows
// are data for the script, the chair names escaped twice (once as the text
// the script inserts, once for the attribute), and the figures are the same.
TEST(DashboardTest, ManyRowsGoIntoThePageAsData) {
  Settings s = defaults();
  // Characters that matter to HTML, to a quoted attribute and to a JSON string.
  const std::vector<std::string> hostile = {"<DH&1>", "D\"2\\"};
  // Each day has 31 slots with room: thirty outside lunch and one in it. 720 is also one of the
  // thirty starts, so it is the lunch flag and not the time that keeps the two apart.
  auto period = [&](std::size_t days) {
    DayStats stats;
    for (std::size_t d = 0; d < days; ++d) {
      char key[32];
      // Months of 28 days keep each key a real date, for up to 12 × 28 = 336 days.
      std::snprintf(key, sizeof key, "令和8.%02zu.%02zu", d / 28 + 1, d % 28 + 1);
      for (int t = 540; t < 540 + 30 * 15; t += 15) stats[key].push_back(slot(t, 1, 2, false, hostile));
      stats[key].push_back(slot(720, 0, 1, true, {hostile[1]}));
    }
    return stats;
  };
  // Dividing by the 31 rows of a day and adding one day always passes the limit, whatever its
  // value. The two asserts below make sure that the periods lie on either side of it.
  const DayStats few = period(10), many = period(LAZY_ROWS_FROM / 31 + 1);
  ASSERT_LE(internal::_rows_with_room(few), LAZY_ROWS_FROM);
  ASSERT_GT(internal::_rows_with_room(many), LAZY_ROWS_FROM);

  const std::string small = _dashboard(&few, &s);
  // (the script spells a row start too, but never with its dots)
  const std::string row_start = "<span class=\"dots\"><span class=\"dot";
  EXPECT_EQ(count(small, row_start), 310u);
  EXPECT_FALSE(has(small, "<script>"));
  EXPECT_FALSE(has(small, "data-s="));

  const std::string big = _dashboard(&many, &s);
  EXPECT_EQ(count(big, row_start), 0u);
  const std::vector<DayCard> cards = cards_of(big);
  ASSERT_EQ(cards.size(), many.size());
  std::string row_data;
  for (int t = 540; t < 540 + 30 * 15; t += 15) row_data += (row_data.empty() ? "" : ",") + std::to_string(t) + ".1.2.0";
  for (const DayCard& c : cards) {
    EXPECT_EQ(c.pct, "50%");
    // Compared as a whole, so no row markup can remain beside the data. The lunch slot has data of
    // its own, where the second chair is number 1.
    EXPECT_EQ(c.body, "<div class=\"slots\" data-s=\"" + row_data +
                          "\"></div><div class=\"lunch-sub\">🍱 昼休み帯 " + s.lunch_window_text() +
                          "（交代休憩のため参考）<span class=\"lunch-note\">空き 0.25時間</span></div>"
                          "<div class=\"slots\" data-s=\"720.0.1.1\"></div>");
  }
  // Traced for one character: < becomes &lt; as text and then &amp;lt; in the attribute. The
  // backslash is doubled by JSON, and JSON's own quotes become &quot;.
  EXPECT_TRUE(has(big, "data-slot-min=\"15\" data-chairs=\"[&quot;&amp;lt;DH&amp;amp;1&amp;gt;&quot;,&quot;D&amp;quot;2\\\\&quot;]\""));
  EXPECT_EQ(count(big, "<script>"), 1u);
  EXPECT_TRUE(has(big, "<noscript><div class=\"line\">"));
}

TEST(DashboardTest, NoStatisticsNoSection) {
  Settings s = defaults();
  DayStats empty;
  // Both a null pointer and an empty map give an empty string, without even the heading.
  EXPECT_EQ(_dashboard(nullptr, &s), "");
  EXPECT_EQ(_dashboard(&empty, &s), "");
}

}  // namespace
}  // namespace sorune
