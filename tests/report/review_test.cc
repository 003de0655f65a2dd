// Comparing a check with the earlier checks of its days and with the staff's
// 確認済み marks, and how the result page shows it.
#include "report/review.h"

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/text.h"
#include "report/report_html.h"
#include "report/review_page.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::has;
using probe::inner;
using probe::inner_all;

// Checks review_check, which gives each finding of a check a status from the recorded days and the
// marks, and then how render_html shows the result. Small builders make the findings, records and
// marks; finding_key ties the three together, so they match only where the keys are equal. A table
// of cases covers the comparison, and day_records is checked for the history it makes. The page
// tests run review_check first, pass its Review to render_html and read cards, counts and embedded
// data back from the HTML.
const std::string kD1 = "令和8.07.06", kD2 = "令和8.07.07", kD3 = "令和8.07.08";
// The cases run their check at kT2: a record of kT1 is earlier and gets compared, one of kT3 is
// later and does not.
const std::string kT1 = "2026-07-05 18:10:00", kT2 = "2026-07-06 08:30:00", kT3 = "2026-07-06 12:00:00";

// A finding about one booking; `chair` and `start` tell two bookings apart.
Issue about(Category c, const std::string& day, const std::string& start, const std::string& chair = "Dr1",
            Severity level = Severity::error()) {
  const BookingRef b{start, "10:00", chair, "院長", "1001", "山田　花子"};
  // Day, start and chair go into the message as well, so kB and kBMoved have different texts and
  // the cases can tell by message which of them is gone.
  return Issue{level, c, day + " " + start + "～10:00 山田　花子(1001) [" + chair + "]", day, {b}};
}

const Issue kA = about(Category::kPatientDoubleBooking, kD1, "9:00");
// The same booking as kA under another category and level is a finding of its own: in the case
// where only kA is marked, kA is handled while this one is new.
const Issue kA2 = about(Category::kCautionPatient, kD1, "9:00", "Dr1", Severity::note());
const Issue kB = about(Category::kChairSharing, kD2, "9:30");
const Issue kBMoved = about(Category::kChairSharing, kD2, "9:30", "Dr2");  // the same booking on another chair
const Issue kC = about(Category::kOutsideHours, kD3, "18:30", "Dr1", Severity::warning());

DayRecord record_of(const std::string& at, const std::vector<Issue>& found) {
  DayRecord r{at, "ミオラ結果_x.html", {}};
  for (const Issue& i : found) r.findings.push_back({finding_key(i), i});
  return r;
}

Mark mark_of(const Issue& i, const std::string& day, const std::string& reason = "意図した予約です") {
  // The day is given apart from the finding, so a case can put a mark on another day under the
  // same key. The last date is the day of the mark itself, which the page shows as 7/5.
  return Mark{finding_key(i), day, reason, "2026-07-05"};
}

using S = FindingStatus;
// kD1 to kD3 are 6 to 8 July. On the 5th a mark for any of them still holds; on the 7th a mark for
// kD1 is past, while one for kD2 holds through the day itself.
constexpr std::chrono::year_month_day kJuly5{std::chrono::year{2026}, std::chrono::July, std::chrono::day{5}};
constexpr std::chrono::year_month_day kJuly7{std::chrono::year{2026}, std::chrono::July, std::chrono::day{7}};

// One run of review_check and what it must give. The fields from history to today go in; status
// has one value per finding of now, in the same order. previous is empty when no covered day has
// an earlier record, and first_days lists the covered days without one.
struct ReviewCase {
  const char* what;
  CheckHistory history;
  std::set<std::string> covered;
  std::vector<Issue> now;
  std::vector<Mark> marks;
  std::chrono::year_month_day today;
  std::vector<S> status;
  std::vector<std::string> gone;  // messages
  std::string previous;
  std::vector<std::string> first_days;
};

class ReviewCheckTest : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewCheckTest, NewSeenGoneAndHandled) {
  const ReviewCase& c = GetParam();
  const Review r = review_check(c.now, c.covered, c.history, kT2, c.marks, c.today);
  ASSERT_EQ(r.findings.size(), c.now.size());
  std::vector<S> status;
  for (std::size_t i = 0; i < r.findings.size(); ++i) {
    status.push_back(r.findings[i].status);
    EXPECT_EQ(r.findings[i].key, finding_key(c.now[i]));
    // Works in both directions: a handled finding carries its mark, and any other status carries
    // none, even when a mark with its key was handed in for another day or a past one.
    EXPECT_EQ(r.findings[i].mark.has_value(), r.findings[i].status == S::kHandled);
  }
  EXPECT_EQ(status, c.status);
  std::vector<std::string> gone;
  for (const RecordedFinding& g : r.gone) gone.push_back(g.issue.message);
  EXPECT_EQ(gone, c.gone);
  EXPECT_EQ(r.previous_check, c.previous);
  EXPECT_EQ(r.first_days, c.first_days);
  EXPECT_EQ(r.first_check(), c.previous.empty());
}

// In the overlapping case the records cover 07.06 and 07.07, the check 07.07 and 07.08. kA lies on
// 07.06, outside the check, so it is not called gone. kB is gone and kBMoved new, as another chair
// gives another key. kC falls on 07.08, which has no record, so it stays uncompared. A day with an
// empty record is different: there kB is new. The case names become part of the test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewCheckTest,
    ::testing::Values(
        ReviewCase{"FirstCheckOfAPeriod", {}, {kD1, kD2}, {kA, kB}, {}, kJuly5, {S::kUncompared, S::kUncompared}, {},
                   "", {kD1, kD2}},
        ReviewCase{"RecheckOfTheSameList",
                   {{kD1, record_of(kT1, {kA})}, {kD2, record_of(kT1, {kB})}},
                   {kD1, kD2}, {kA, kB}, {}, kJuly5, {S::kSeen, S::kSeen}, {}, kT1, {}},
        ReviewCase{"OverlappingPeriodWithAMovedBooking",
                   {{kD1, record_of(kT1, {kA})}, {kD2, record_of(kT1, {kB})}},
                   {kD2, kD3}, {kBMoved, kC}, {}, kJuly5, {S::kNew, S::kUncompared}, {kB.message}, kT1, {kD3}},
        ReviewCase{"DisjointPeriodComparesNothing", {{kD1, record_of(kT1, {kA})}}, {kD3}, {kC}, {}, kJuly5,
                   {S::kUncompared}, {}, "", {kD3}},
        ReviewCase{"ADayNowCleanHasAllItsFindingsGone", {{kD1, record_of(kT1, {kA, kA2})}}, {kD1}, {}, {}, kJuly5,
                   {}, {kA.message, kA2.message}, kT1, {}},
        ReviewCase{"ACheckRecordedLaterIsNotEarlier", {{kD1, record_of(kT3, {kA2})}}, {kD1}, {kA}, {}, kJuly5,
                   {S::kUncompared}, {}, "", {kD1}},
        ReviewCase{"TheLatestEarlierCheckIsNamed",
                   {{kD1, record_of(kT1, {kA})}, {kD2, record_of("2026-07-06 07:00:00", {})}},
                   {kD1, kD2}, {kA, kB}, {}, kJuly5, {S::kSeen, S::kNew}, {}, "2026-07-06 07:00:00", {}},
        ReviewCase{"AMarkedFindingIsHandled", {{kD1, record_of(kT1, {kA})}}, {kD1}, {kA, kA2}, {mark_of(kA, kD1)},
                   kJuly5, {S::kHandled, S::kNew}, {}, kT1, {}},
        ReviewCase{"AMarkOnAFirstCheckedDayHolds", {}, {kD1}, {kA}, {mark_of(kA, kD1)}, kJuly5, {S::kHandled}, {},
                   "", {kD1}},
        ReviewCase{"AMarkOfAnotherDayIsNotThisFindings", {{kD1, record_of(kT1, {kA})}}, {kD1}, {kA},
                   {mark_of(kA, kD2)}, kJuly5, {S::kSeen}, {}, kT1, {}},
        ReviewCase{"AMarkOfAPastDayIsLetGo", {{kD1, record_of(kT1, {kA})}}, {kD1}, {kA}, {mark_of(kA, kD1)},
                   kJuly7, {S::kSeen}, {}, kT1, {}},
        ReviewCase{"AMovedBookingLosesItsMark", {{kD2, record_of(kT1, {kB})}}, {kD2}, {kBMoved}, {mark_of(kB, kD2)},
                   kJuly5, {S::kNew}, {kB.message}, kT1, {}}),
    [](const ::testing::TestParamInfo<ReviewCase>& info) { return info.param.what; });

TEST(ReviewCheckTest, OnlyTheMarksThatHoldAreHandedOn) {
  // Checked on 7 July: the mark for 07.06 is past and is dropped, the one for 07.07 stays, and so
  // does one whose day cannot be read as a date.
  const Mark past = mark_of(kA, kD1), today = mark_of(kB, kD2), undated = mark_of(kB, "日付なし");
  const Review r = review_check({}, {}, {}, kT2, {past, today, undated}, kJuly7);
  EXPECT_EQ(r.marks, (std::vector<Mark>{today, undated}));
  EXPECT_EQ(r.today, "2026-07-07");
}

TEST(DayRecordsTest, EveryCoveredDayIsRecordedCleanDaysToo) {
  // kA and kA2 share 07.06 but have kB between them; they must end up together, in that order.
  // 07.08 has no finding and still gets a record: without one, the next check would take the day
  // as not checked before and leave its findings uncompared instead of new.
  const CheckHistory h = day_records({kA, kB, kA2}, {kD1, kD2, kD3}, kT2, "ミオラ結果_1.html");
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h.at(kD1).findings, record_of(kT2, {kA, kA2}).findings);
  EXPECT_EQ(h.at(kD2).findings, record_of(kT2, {kB}).findings);
  EXPECT_TRUE(h.at(kD3).findings.empty());
  for (const auto& [day, r] : h) {
    EXPECT_EQ(r.checked_at, kT2) << day;
    EXPECT_EQ(r.page, "ミオラ結果_1.html") << day;
  }
}

TEST(ShortTimeLabelTest, DropsYearSecondsAndPadding) {
  // The date loses its year and leading zeros and the time its seconds, while the hour keeps its
  // zero: 08:05:59 gives 08:05. A date alone gives just the day, and a text in neither form comes
  // back unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"2027-01-03 18:02:00", "1/3 18:02"}, {"2026-12-25 08:05:59", "12/25 08:05"},
      {"2026-07-05", "7/5"},                {"昨日", "昨日"},
      {"2026-07-05T18", "2026-07-05T18"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(short_time_label(in), out) << in;
}

// ---- The page ---------------------------------------------------------------

AppointmentRecord on(const std::string& date) {
  AppointmentRecord r;
  r[Field::kDate] = date;
  r[Field::kStart] = "9:00";
  r[Field::kEnd] = "9:30";
  return r;
}

Settings clinic() { return Settings(DEFAULTS()); }

// The cards of a part of a page, with their classes, keys, days and whether
// they carry the 新規 sign.
struct CardSeen {
  std::string classes, key, day;
  bool is_new;
  bool operator==(const CardSeen&) const = default;
};

std::vector<CardSeen> cards_in(const std::string& html) {
  std::vector<CardSeen> out;
  // Expects the attributes in this order and a key of lower-case hex digits. When the card's tag
  // changes on the page, this pattern has to change with it, or the cards are no longer found.
  static const text::Regex re("<div class=\"card ([a-z ]+)\" data-key=\"([0-9a-f]*)\" data-day=\"([^\"]*)\">");
  for (const text::Match& m : re.find_all(html)) {
    // Cut at the card's own tag first, so the head read is this card's and not that of an earlier
    // one.
    const std::string head = inner(html.substr(m.begin()), "<div class=\"card-head\">");
    out.push_back({m.str(1), m.str(2), m.str(3), has(head, "<span class=\"new\">新規</span>")});
  }
  return out;
}

// Everything before the folded lists: the open cards.
std::string open_part(const std::string& html) { return html.substr(0, html.find("<details class=\"handled-list\"")); }

struct Page {
  std::vector<Issue> issues;
  Review review;
  std::string html;
};

// Five findings of two days: one new error, one seen error, one seen
// warning, one handled warning, one new note; two gone.
Page mixed_page() {
  const Issue a = kA, b = kB, c = about(Category::kOutsideHours, kD1, "18:30", "Dr1", Severity::warning());
  const Issue d = about(Category::kOutsideHours, kD2, "18:30", "Dr2", Severity::warning());
  const Issue e = kA2;
  const Issue fixed = about(Category::kChairBuffer, kD1, "14:00");
  // Both days were checked at kT1. fixed, b and the 11:00 finding are recorded there but are not
  // in p.issues, so they come out as gone; the 12:00 finding and e are in p.issues but not
  // recorded, so they are new.
  const CheckHistory history{{kD1, record_of(kT1, {a, c, fixed})},
                             {kD2, record_of(kT1, {b, d, about(Category::kStaffMissing, kD2, "11:00")})}};
  Page p;
  // The page tests take keys by position from this list, so its order matters to them: index 3 is
  // the marked one.
  p.issues = {about(Category::kTimeReversed, kD1, "12:00"), a, c, d, e};
  Mark m = mark_of(d, kD2, "患者さん<に>確認しました");
  p.review = review_check(p.issues, {kD1, kD2}, history, kT2, {m}, kJuly5);
  p.review.marks_file = "/home/受付/sorune/確認済み.json";
  Settings s = clinic();
  p.html = render_html({on(kD1), on(kD2)}, p.issues, {}, nullptr, nullptr, "", "", true, &s, "", &p.review);
  return p;
}

TEST(ReviewPageTest, CardsCarryKeysAndTheirPlace) {
  const Page p = mixed_page();
  const std::string open = open_part(p.html);
  const std::string handled = inner(p.html, "<details class=\"handled-list\" id=\"handled-list\">");
  const std::string gone = inner(p.html, "<details class=\"gone-list\">");
  const std::string k0 = finding_key(p.issues[0]), k1 = finding_key(p.issues[1]), k2 = finding_key(p.issues[2]);
  const std::string k3 = finding_key(p.issues[3]), k4 = finding_key(p.issues[4]);
  // Within a level the new findings come first.
  EXPECT_EQ(cards_in(open), (std::vector<CardSeen>{{"err", k0, kD1, true}, {"err", k1, kD1, false},
                                                   {"warn", k2, kD1, false}, {"note", k4, kD1, true}}));
  EXPECT_EQ(cards_in(handled), (std::vector<CardSeen>{{"warn handled", k3, kD2, false}}));
  EXPECT_EQ(inner_all(handled, "<div class=\"handled-note\">"),
            std::vector<std::string>{"確認済み 7/5（患者さん&lt;に&gt;確認しました）"});
  EXPECT_EQ(cards_in(gone), (std::vector<CardSeen>{{"err gone", finding_key(about(Category::kChairBuffer, kD1, "14:00")),
                                                    kD1, false},
                                                   {"err gone", finding_key(kB), kD2, false},
                                                   {"err gone", finding_key(about(Category::kStaffMissing, kD2, "11:00")),
                                                    kD2, false}}));
}

TEST(ReviewPageTest, EveryCountMatchesItsList) {
  const Page p = mixed_page();
  const std::string open = open_part(p.html);
  const std::vector<CardSeen> cards = cards_in(open);
  // Compares the whole class text, so a card that is also handled or gone would not be counted
  // here. mixed_page gives 2 err, 1 warn and 1 note, and 2 of these four are new.
  auto n_of = [&](const std::string& cls) {
    return std::to_string(std::count_if(cards.begin(), cards.end(), [&](const CardSeen& c) { return c.classes == cls; }));
  };
  const std::string counts = inner(p.html, "<div class=\"counts\">");
  EXPECT_EQ(inner_all(counts, "<div class=\"n\">"), (std::vector<std::string>{n_of("err"), n_of("warn"), n_of("note")}));
  EXPECT_EQ(inner(p.html, "<span id=\"banner-count\">"), n_of("err"));
  const std::size_t n_new = std::count_if(cards.begin(), cards.end(), [](const CardSeen& c) { return c.is_new; });
  EXPECT_EQ(inner(p.html, "<div class=\"review-lead\">"),
            "新しい指摘 <span id=\"new-count\">" + std::to_string(n_new) + "</span>件（前回のチェック 7/5 18:10 から）");
  const std::string handled = inner(p.html, "<details class=\"handled-list\" id=\"handled-list\">");
  EXPECT_TRUE(has(handled, "<summary>確認済み（<span class=\"n\">" + std::to_string(cards_in(handled).size()) +
                               "</span>件）</summary>"));
  EXPECT_TRUE(has(p.html, "<summary>前回のチェックから解消（" +
                              std::to_string(cards_in(inner(p.html, "<details class=\"gone-list\">")).size()) +
                              "件）</summary>"));
  // The day chips count the open cards of their day.
  for (const std::string& day : {kD1, kD2}) {
    const std::size_t n = std::count_if(cards.begin(), cards.end(), [&](const CardSeen& c) { return c.day == day; });
    // Cards carry data-day as well; aria-pressed makes the text match a day chip only.
    const std::string chip = "data-day=\"" + day + "\" aria-pressed=\"false\"";
    const std::size_t at = p.html.find(chip);
    if (n == 0) {
      // 07.07 goes this way: its one finding is handled, so it has no open card and must have no
      // chip at all, not one that says 0. 07.06 has 4 open cards.
      EXPECT_EQ(at, std::string::npos) << day;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << day;
    EXPECT_EQ(inner(p.html.substr(at), "<span class=\"dc-n\">"), std::to_string(n) + "件") << day;
  }
}

TEST(ReviewPageTest, TheScriptsDataHoldsTheMarksFileAndTheMarks) {
  const Page p = mixed_page();
  const std::string raw = inner(p.html, "<script type=\"application/json\" id=\"sorune-review\">");
  // HTML ends a script element at its closing tag even in the middle of a JSON string, and it does
  // not decode entities inside one. The angle brackets in the reason must therefore be escaped in
  // a way that JSON itself undoes, as the reason read back below shows.
  EXPECT_FALSE(has(raw, "<")) << "no markup can end the element early";
  const Json data = json::parse(raw);
  EXPECT_EQ(data["marks_file"], "/home/受付/sorune/確認済み.json");
  EXPECT_EQ(data["today"], "2026-07-05");
  ASSERT_EQ(data["marks"].size(), 1u);
  EXPECT_EQ(data["marks"][0]["reason"], "患者さん<に>確認しました");
  EXPECT_EQ(data["marks"][0]["key"], finding_key(p.issues[3]));
  EXPECT_EQ(data["marks"][0]["day"], kD2);
  EXPECT_EQ(data["marks"][0]["at"], "2026-07-05");
}

TEST(ReviewPageTest, FirstCheckSaysThereIsNothingToCompare) {
  Review r = review_check({kA}, {kD1}, {}, kT2, {}, kJuly5);
  Settings s = clinic();
  const std::string html = render_html({on(kD1)}, {kA}, {}, nullptr, nullptr, "", "", true, &s, "", &r);
  EXPECT_EQ(inner(html, "<div class=\"review-lead first\">"),
            "前回のチェックがないため、今回はすべての指摘をそのまま表示しています");
  EXPECT_FALSE(has(html, "id=\"new-count\""));
  EXPECT_FALSE(has(html, "<span class=\"new\">"));
  EXPECT_FALSE(has(html, "<details class=\"gone-list\">"));
  EXPECT_TRUE(has(html, "<summary>確認済み（<span class=\"n\">0</span>件）</summary>"))
      << "the folded list is there to take marks";
}

TEST(ReviewPageTest, AllHandledLeavesNoOpenCardAndAMistakeFreeCount) {
  // The mark holds although the day has no earlier check. Its reason is empty, so the note ends
  // after the date, without brackets.
  Review r = review_check({kA}, {kD1}, {}, kT2, {mark_of(kA, kD1, "")}, kJuly5);
  Settings s = clinic();
  const std::string html = render_html({on(kD1)}, {kA}, {}, nullptr, nullptr, "", "", true, &s, "", &r);
  EXPECT_TRUE(has(html, "問題カードはありません"));
  EXPECT_EQ(inner_all(inner(html, "<div class=\"counts\">"), "<div class=\"n\">"),
            (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(inner_all(html, "<div class=\"handled-note\">"), std::vector<std::string>{"確認済み 7/5"});
  EXPECT_FALSE(has(html, "id=\"day-index\"")) << "no chip counts a handled finding";
}

TEST(ReviewPageTest, AMarksFileThatCannotBeUsedIsNamedOnTop) {
  Review r = review_check({kA}, {kD1}, {}, kT2, {}, kJuly5);
  r.marks_file = "/home/受付/sorune/確認済み.json";
  r.marks_problem = "中身が壊れています（JSONとして読めません）";
  Settings s = clinic();
  const std::string html = render_html({on(kD1)}, {kA}, {}, nullptr, nullptr, "", "", true, &s, "", &r);
  const std::size_t notice = html.find("<div class=\"notice\"");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_LT(notice, html.find("<header>"));
  // Cut at the first closing div, so the parts must stand in the notice itself and not just
  // somewhere on the page.
  const std::string box = html.substr(notice, html.find("</div>", notice) - notice);
  for (const char* part : {"確認済み.json", "/home/受付/sorune/確認済み.json", "中身が壊れています", "削除"}) {
    EXPECT_TRUE(has(box, part)) << part;
  }
  // marks_file stays set: the notice depends on the problem text, not on having a path.
  r.marks_problem.clear();
  EXPECT_FALSE(has(render_html({on(kD1)}, {kA}, {}, nullptr, nullptr, "", "", true, &s, "", &r), "class=\"notice\""));
}

TEST(ReviewPageTest, WithoutAReviewThePageHasNoneOfIt) {
  Settings s = clinic();
  // The review pointer is left out here. The list below also names the style rule .handled-note,
  // so the page must be free of that styling too, not only of the review's elements.
  const std::string html = render_html({on(kD1)}, {kA, kB}, {}, nullptr, nullptr, "", "", true, &s);
  for (const char* part : {"data-key=", "review-lead", "<details class=\"handled-list\"", "<details class=\"gone-list\"",
                           "sorune-review", "banner-count", ".handled-note", "<span class=\"new\">"}) {
    EXPECT_FALSE(has(html, part)) << part;
  }
}

}  // namespace
}  // namespace sorune
