// The sample clinic in resources/sample is there to show every kind of
// finding: each issue category turns up, and none floods the report.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "check/patrol.h"
#include "common/files.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "report/report_html.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

std::string sample(const std::string& name) { return files::join(SORUNE_SOURCE_DIR, "resources/sample/" + name); }

// The sample clinic checked as the pipeline checks it.
struct SampleRun {
  Settings settings = settings::load(sample("sorune/医院設定.json"));
  std::vector<AppointmentRecord> recs = clean(parse_pdf(sample("予約一覧_サンプル.pdf")));
  ShiftSchedule shift = parse_shift(sample("勤務予定表_サンプル.pdf"));
  PatrolResult result = patrol(recs, &shift, &settings);

  std::string page(const std::vector<Issue>& issues) const {
    return render_html(recs, issues, result.infos, &shift, &result.stats, "予約一覧_サンプル.pdf", "勤務予定表_サンプル.pdf",
                       false, &settings);
  }
};

TEST(SampleClinic, ShowsEveryKindOfFindingAFewTimes) {
  const Settings settings = settings::load(sample("sorune/医院設定.json"));
  EXPECT_EQ(settings.clinic_name, "みなと桜歯科クリニック");
  const std::vector<AppointmentRecord> recs = clean(parse_pdf(sample("予約一覧_サンプル.pdf")));
  const ShiftSchedule shift = parse_shift(sample("勤務予定表_サンプル.pdf"));
  const PatrolResult result = patrol(recs, &shift, &settings);

  std::map<Category, int> count;
  for (const Issue& i : result.issues) ++count[i.category];
  for (const CategoryRow& row : CATEGORIES) {
    EXPECT_GE(count[row.category], 1) << row.name;
    EXPECT_LE(count[row.category], 10) << row.name;
  }

  std::map<InfoKind, int> blocks;
  for (const InfoBlock& b : result.infos) ++blocks[b.kind];
  for (InfoKind kind : {InfoKind::kFirstVisitLinks, InfoKind::kFreeSlots, InfoKind::kLunchFreeSlots,
                        InfoKind::kSpecialSlots, InfoKind::kChairBalance}) {
    EXPECT_GE(blocks[kind], 1) << static_cast<int>(kind);
  }
}

// The schedule lists nobody on 7/9, yet bookings stand there: the day is
// closed, its card says so, and the dashboard sells none of its chairs.
TEST(SampleClinic, ClosedDayIsNoFreeCapacity) {
  const SampleRun run;
  std::vector<std::string> closed_cards;
  std::vector<BookingRef> closed_bookings;
  for (const Issue& i : run.result.issues) {
    if (i.category != Category::kClosedDayBooking) continue;
    closed_cards.push_back(i.day);
    closed_bookings = i.bookings;
  }
  EXPECT_EQ(closed_cards, std::vector<std::string>{"令和8.07.09"});
  // The finding is about every booking of that day, in list order.
  std::vector<BookingRef> on_9th;
  for (const AppointmentRecord& r : run.recs)
    if (r.date() == "令和8.07.09") on_9th.push_back(booking_ref(r));
  EXPECT_FALSE(on_9th.empty());
  EXPECT_EQ(closed_bookings, on_9th);

  const std::string html = run.page(run.result.issues);
  const std::vector<std::string> closed = probe::inner_all(html, "<details class=\"day closed\">");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(probe::inner(closed[0], "<span class=\"d-date\">"), "7/9（木）");
  EXPECT_EQ(probe::inner(closed[0], "<span class=\"d-pct closed\">"), "休診");
  EXPECT_EQ(probe::inner(closed[0], "<span class=\"d-empty\">"), "予約あり");
  EXPECT_FALSE(probe::inner_all(closed[0], "<span class=\"time\">").empty());

  // Without 7/9 (1.25 of 38.5 hours booked): 264 of 295 hours, 89.5 %.
  EXPECT_EQ(probe::inner(html, "<div class=\"worst\">"), "🚩 空きが多い日: <span class=\"w-day\"><b>7/8（水）</b> 空き 4.5時間（埋まり 86%）</span>　<span class=\"w-day\"><b>7/10（金）</b> 空き 4.25時間（埋まり 87%）</span>　"
            "<span class=\"w-day\"><b>7/13（月）</b> 空き 3.5時間（埋まり 89%）</span>");
  EXPECT_EQ(probe::inner_all(probe::inner(html, "<div class=\"fill-detail\">"), "<b>"),
            (std::vector<std::string>{"264時間", "31時間"}));
  EXPECT_TRUE(probe::has(html, "<div class=\"fill-pct\">89.5<span class=\"pct-unit\">%</span></div>"));
}

// Every card shows its date as the badge; what follows it must read as a
// sentence of its own, with nothing of the date left at its start.
TEST(SampleClinic, EveryKindOfCardReadsWithoutLeftoversOfTheDate) {
  const SampleRun run;
  std::vector<Issue> one_each;
  for (const CategoryRow& row : CATEGORIES) {
    for (const Issue& i : run.result.issues) {
      if (i.category != row.category) continue;
      one_each.push_back(i);
      break;
    }
  }
  ASSERT_EQ(one_each.size(), std::size(CATEGORIES));
  const std::string html = run.page(one_each);
  const std::vector<std::string> cards = probe::inner_all(html, "<div class=\"card-head\">");
  const std::vector<std::string> bodies = probe::inner_all(html, "<div class=\"card-body\">");
  ASSERT_EQ(cards.size(), one_each.size());
  ASSERT_EQ(bodies.size(), one_each.size());
  const std::vector<std::string> leftovers = {":", "：", "、", "，", ",", ".", " ", "　", "（", "(", "・", "<br>"};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    SCOPED_TRACE(probe::inner(cards[i], "<span class=\"cat\">"));
    EXPECT_TRUE(probe::has(cards[i], "<span class=\"date\">7/"));
    ASSERT_FALSE(bodies[i].empty());
    for (const std::string& l : leftovers) EXPECT_NE(bodies[i].rfind(l, 0), 0u) << bodies[i];
  }
}

}  // namespace
}  // namespace sorune
