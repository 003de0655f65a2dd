// The morning reminder: which days are open, how far ahead each open day
// looks, the page, and what one call of maybe_remind leaves behind (page,
// opened browser, state, log) with its clock and the desktop's shift
// schedule in the test's hands.
#include "watcher/remind.h"
#include "watcher/watch_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "report/page_helpers.h"
#include "tests/fixtures/shift_pdf.h"
#include "tests/watcher/watch_fixture.h"
#include "watcher/direct_reader.h"
#include "watcher/remind_scope.h"
#include "watcher/reminder_page.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::year_month_day;
using test_util::local_time;
using Ms = std::chrono::milliseconds;

// Nothing is validated here: year_month_day holds whatever it is given, so an impossible date in a
// table row would go unnoticed until the code under test used it.
year_month_day ymd(int y, unsigned m, unsigned d) {
  return year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// A month-form schedule with someone on duty on `on_duty` and an empty row
// for every other day of a 31-day month.
ShiftSchedule schedule(const std::string& month, const std::set<int>& on_duty) {
  // A day with nobody on duty still gets its key, with an empty list. That is a different state
  // from a day whose key is missing, which TheMonthsScheduleDecidesElseTheWeekday makes by erasing
  // one. An empty `month` gives a schedule that matches no date.
  ShiftSchedule s;
  s.month = month;
  for (int d = 1; d <= 31; ++d) {
    s.days[d] = on_duty.count(d) ? ShiftList{{"院長", "Dr", "9:00", "18:00"}} : ShiftList{};
  }
  return s;
}

// The same schedule printed as clinics print it: a month heading and a
// ruled table with one row per day of the month.
void print_schedule(const std::string& path, int y, unsigned m, const std::set<int>& on_duty) {
  using fixtures::ShiftPrintRow;
  // year/month/last resolves to the real last day, leap years included, so the printed table has
  // 28 rows for February 2026 and 31 for July.
  const unsigned last = static_cast<unsigned>(year_month_day{std::chrono::year{y} / std::chrono::month{m} / std::chrono::last}.day());
  fixtures::ShiftPrintPage page;
  page.heading = {std::to_string(y) + "年" + std::to_string(m) + "月 勤務予定表"};
  fixtures::ShiftPrintTable table;
  // The second number is the column width of a heading cell. The date heading covers two columns,
  // day number and weekday, so 2+1+1+1 matches the five cells of every row below; a new column has
  // to be added in both places.
  table.rows.push_back(ShiftPrintRow{{"日付", 2}, {"備考", 1}, {"院長", 1}, {"DH.佐藤", 1}});
  for (unsigned d = 1; d <= last; ++d) {
    const bool on = on_duty.count(static_cast<int>(d)) > 0;
    // iso_encoding counts Monday as 1 to Sunday as 7, so less one it is an index with Monday at 0.
    // Monday 6 July 2026 gives 1 - 1 = 0, Sunday the 5th gives 7 - 1 = 6.
    const unsigned wd = std::chrono::weekday{std::chrono::sys_days{ymd(y, m, d)}}.iso_encoding() - 1;
    // A closed day has its mark in the remarks column and two empty staff cells; an open day has
    // an empty remark and hours for both people.
    table.rows.push_back(ShiftPrintRow{{std::to_string(d)}, {std::string(WEEKDAYS[wd])}, {on ? "" : "休診"},
                                       {on ? "9:00～18:00" : ""}, {on ? "9:00～13:00" : ""}});
  }
  page.tables.push_back(table);
  fixtures::ShiftDocument doc;
  doc.pages.push_back(page);
  fixtures::shift_pdf(doc).save(path);
}

// ---- open days, months ahead, scope

TEST(AddMonths, ClampsTheDayToTheTargetMonth) {
  struct Case {
    year_month_day from;
    int n;
    year_month_day want;
  };
  // The day is kept unless the target month is shorter, and then its last day is taken. 31 October
  // 2026 + 4 would be month 14, so February of the next year, and the 31st becomes the 28th. The
  // December rows catch month arithmetic that turns month 12 into month 0.
  const std::vector<Case> cases = {
      {ymd(2026, 1, 31), 1, ymd(2026, 2, 28)},
      {ymd(2028, 1, 31), 1, ymd(2028, 2, 29)},    // leap year
      {ymd(2026, 10, 31), 4, ymd(2027, 2, 28)},   // into the next year
      {ymd(2027, 10, 31), 4, ymd(2028, 2, 29)},
      {ymd(2026, 7, 2), 4, ymd(2026, 11, 2)},
      {ymd(2026, 6, 1), 4, ymd(2026, 10, 1)},
      {ymd(2026, 12, 15), 1, ymd(2027, 1, 15)},   // December + 1 is January
      {ymd(2026, 8, 31), 4, ymd(2026, 12, 31)},   // December itself, not month 0
      {ymd(2026, 3, 31), 1, ymd(2026, 4, 30)},
      {ymd(2099, 12, 31), 2, ymd(2100, 2, 28)},   // divisible by 100: no leap day
      {ymd(2399, 12, 31), 2, ymd(2400, 2, 29)},   // divisible by 400: leap day
      {ymd(2026, 1, 31), 13, ymd(2027, 2, 28)},
      {ymd(2026, 5, 31), 0, ymd(2026, 5, 31)},
  };
  for (const Case& c : cases) {
    // The rows carry no label, so the start date and the count name the failing one.
    EXPECT_EQ(add_months(c.from, c.n), c.want) << iso_date(c.from) << " + " << c.n;
  }
}

// A schedule counts only when its month text names both the year and the month of the day asked
// about; then the day is open if somebody is on duty. Without such a schedule the weekday decides,
// with Wednesday and Sunday closed. 5 July 2027 shows why the year matters: it is a Monday, and
// day 5 is empty in the 2026 schedule, so matching on the month number alone would call it closed.
TEST(IsOpenDay, TheMonthsScheduleDecidesElseTheWeekday) {
  const ShiftSchedule july = schedule("2026-07", {1, 2, 7});
  ShiftSchedule july_missing_days = july;
  // 3 July 2026 is a Friday, open by the weekday rule. Expecting it closed proves that a gap in
  // the matching schedule does not fall back to the weekday.
  july_missing_days.days.erase(3);
  ShiftSchedule no_month = schedule("", {});
  struct Case {
    const char* what;
    year_month_day d;
    std::optional<ShiftSchedule> shift;
    bool open;
  };
  const std::vector<Case> cases = {
      {"Monday, no schedule", ymd(2026, 7, 6), std::nullopt, true},
      {"Saturday, no schedule", ymd(2026, 7, 4), std::nullopt, true},
      {"Wednesday, no schedule", ymd(2026, 7, 1), std::nullopt, false},
      {"Sunday, no schedule", ymd(2026, 7, 5), std::nullopt, false},
      {"Monday with nobody on duty", ymd(2026, 7, 6), july, false},
      {"Wednesday with someone on duty", ymd(2026, 7, 1), july, true},
      {"Tuesday with someone on duty", ymd(2026, 7, 7), july, true},
      {"a day missing from the schedule", ymd(2026, 7, 3), july_missing_days, false},
      {"a schedule of another month: Monday", ymd(2026, 8, 3), july, true},
      {"a schedule of another month: Wednesday", ymd(2026, 8, 5), july, false},
      {"the same month of another year", ymd(2027, 7, 5), july, true},
      {"a schedule without a month: Monday", ymd(2026, 7, 6), no_month, true},
      {"a schedule without a month: Wednesday", ymd(2026, 7, 1), no_month, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_open_day(c.d, c.shift), c.open) << c.what;
}

// The first open day of a month looks four months ahead, otherwise the first open day of a week
// one month, and any other day seven days. Weeks start on Monday. The order matters when a day is
// both: Monday 1 June 2026 opens the month and the week, and the month wins.
TEST(ChooseScope, MonthBeforeWeekBeforeEveryDay) {
  const std::string month = "毎月・月初の特別チェックの日";
  const std::string week = "毎週・週初めのチェックの日";
  const std::string daily = "まいにちのチェック";
  struct Case {
    const char* what;
    year_month_day today;
    std::optional<ShiftSchedule> shift;
    ReminderScope want;
  };
  // Day 2 stands in the July schedules so that the 7th or 8th is not the first open day of the
  // month. With {2, 7} Monday the 6th is empty, so Tuesday the 7th opens the week and looks ahead
  // to 7 August. With only the 31st on duty, every earlier day of the month is closed and the 31st
  // counts as the month's first open day.
  const std::vector<Case> cases = {
      {"Monday the 1st", ymd(2026, 6, 1), std::nullopt, {"4か月先まで", ymd(2026, 10, 1), month}},
      {"Thursday the 2nd after a closed Wednesday", ymd(2026, 7, 2), std::nullopt,
       {"4か月先まで", ymd(2026, 11, 2), month}},
      {"Monday of an ordinary week", ymd(2026, 7, 6), std::nullopt, {"1か月先まで", ymd(2026, 8, 6), week}},
      {"Tuesday after an open Monday", ymd(2026, 7, 7), std::nullopt, {"1週間先まで", ymd(2026, 7, 14), daily}},
      {"Tuesday after a Monday closed by the schedule", ymd(2026, 7, 7), schedule("2026-07", {2, 7}),
       {"1か月先まで", ymd(2026, 8, 7), week}},
      {"a schedule of another month leaves the weekday rule", ymd(2026, 7, 7), schedule("2026-06", {2, 7}),
       {"1週間先まで", ymd(2026, 7, 14), daily}},
      {"Wednesday, first open day of the week by the schedule", ymd(2026, 7, 8), schedule("2026-07", {2, 8}),
       {"1か月先まで", ymd(2026, 8, 8), week}},
      {"Friday: a week ahead runs into the next month", ymd(2026, 7, 31), std::nullopt,
       {"1週間先まで", ymd(2026, 8, 7), daily}},
      {"last open day of the year", ymd(2026, 12, 28), std::nullopt, {"1か月先まで", ymd(2027, 1, 28), week}},
      {"the 31st as first open day: clamped to 28 February", ymd(2026, 10, 31), schedule("2026-10", {31}),
       {"4か月先まで", ymd(2027, 2, 28), month}},
      {"the 31st as first open day: clamped to 29 February", ymd(2027, 10, 31), schedule("2027-10", {31}),
       {"4か月先まで", ymd(2028, 2, 29), month}},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_scope(c.today, c.shift), c.want) << c.what;
}

// ---- the page

TEST(FmtDate, YearMonthDayAndWeekday) {
  // Month and day are padded to two digits, and the weekday stands in full-width brackets.
  EXPECT_EQ(fmt_date(ymd(2026, 7, 6)), "2026/07/06（月）");
  EXPECT_EQ(fmt_date(ymd(2026, 10, 1)), "2026/10/01（木）");
  EXPECT_EQ(fmt_date(ymd(2027, 2, 28)), "2027/02/28（日）");
  EXPECT_EQ(fmt_date(ymd(2028, 2, 29)), "2028/02/29（火）");
}

// Installs a direct-reading component for one test and puts the shipped
// state (none) back afterwards.
class DirectReaderGuard {
 public:
  // set_direct_reader hands back the check it replaces, and the guard keeps that one. The
  // destructor therefore restores whatever was there before, also when a failed ASSERT leaves the
  // test early.
  explicit DirectReaderGuard(DirectReaderCheck check) : before_(set_direct_reader(std::move(check))) {}
  ~DirectReaderGuard() { set_direct_reader(std::move(before_)); }

 private:
  DirectReaderCheck before_;
};

// The tests search for these blocks as a whole, so a change to the page's wording or markup has to
// be made here too. The closing sentence about waiting occurs in both constants, so only the full
// text tells the two variants apart.
const std::string kExportSteps =
    "<b>1.</b> ご利用の予約システムで、上の期間の予約一覧を書き出し（CSV／PDF）<br>"
    "<b>2.</b> デスクトップの <b>「sorune_取込」フォルダ</b> に保存<br>"
    "<b>3.</b> あとは待つだけ。結果が自動で開きます ✨";
const std::string kDirectSteps =
    "<b>1.</b> デスクトップの <b>「rovuzu」</b> をダブルクリック<br>"
    "<b>2.</b> あとは待つだけ。結果が自動で開きます ✨<br>"
    "<span style=\"color:#90a4ae;font-size:13px\">Vantozaから直接読み取るので、PDFの保存は要りません</span>";

// The dates and texts are passed in ready-made, so these page tests do not depend on choose_scope.
// The steps are the one part that varies: they follow the direct reader installed at the moment of
// the call.
std::string page_for_july_7() { return reminder_html(ymd(2026, 7, 7), "1週間先まで", ymd(2026, 7, 14), "まいにちのチェック"); }

TEST(ReminderHtml, TheDocumentInItsOrder) {
  const std::string html = page_for_july_7();
  const std::string img = sorune_img("patrol");
  // An empty string is found at any position, so without this check the search below would pass
  // with no picture on the page.
  ASSERT_FALSE(img.empty()) << "the mascot pictures of the bundle were not found";
  const std::vector<std::string> in_order = {
      "<!DOCTYPE html>",
      "<html lang=\"ja\">",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
      "<title>🔔 ミオラタイム</title>",
      "<style>",
      "<body>",
      "<div class=\"box\">",
      img,
      "<h1>🔔 ミオラタイム！</h1>",
      "<div class=\"sub\">まいにちのチェック</div>",
      "<div class=\"scope\">今日は「1週間先まで」をチェック 🦷</div>",
      "<div class=\"period\">📅 期間: 2026/07/07（火） \u301C 2026/07/14（火）</div>",
      "<div class=\"steps\">" + kExportSteps + "</div>",
      "<a class=\"index-link\" href=\"結果の一覧.html\">📚 これまでの結果の一覧</a>",
      "<div class=\"foot\">まいにち=1週間先 ／ 週初め=1か月先 ／ 月初=4か月先<br>予約枠は医院の在庫。売れ残りゼロを目指そう！</div>",
      "</body>",
  };
  // Each search starts behind the previous hit, so a part that is present but too early counts as
  // missing.
  std::size_t at = 0;
  for (const std::string& part : in_order) {
    const std::size_t found = html.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part.substr(0, 80);
    at = found + part.size();
  }
  // rfind with position 0 can match only at the very start. The ordered search alone would accept
  // text in front of the doctype.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(html.find("\uFF5E"), std::string::npos) << "the period's dash is the wave dash U+301C";
}

TEST(ReminderHtml, TwoStepsOnlyWhenTheDirectReaderSaysItIsReady) {
  struct Case {
    const char* what;
    DirectReaderCheck check;
    // A reference, so that the address shows which of the two constants a case expects. Copying
    // the cases into the vector leaves it bound to the same constant.
    const std::string& steps;
  };
  // A check that throws must count as not ready: the error stays inside direct_reader_ready, and
  // the page is still made, with the export steps.
  const std::vector<Case> cases = {
      {"none installed (the shipped program)", nullptr, kExportSteps},
      {"ready", [] { return true; }, kDirectSteps},
      {"not ready", [] { return false; }, kExportSteps},
      {"asking fails", []() -> bool { throw ReadError("接続できません"); }, kExportSteps},
  };
  for (const Case& c : cases) {
    // Lives for one round of the loop, so each case starts from the state before the test and the
    // check after the loop sees that state again.
    DirectReaderGuard guard(c.check);
    EXPECT_EQ(direct_reader_ready(), &c.steps == &kDirectSteps) << c.what;
    const std::string html = page_for_july_7();
    EXPECT_NE(html.find("<div class=\"steps\">" + c.steps + "</div>"), std::string::npos) << c.what;
    // The page must hold exactly one variant, so the other block is searched for as well.
    const std::string& other = &c.steps == &kDirectSteps ? kExportSteps : kDirectSteps;
    EXPECT_EQ(html.find(other), std::string::npos) << c.what;
  }
  EXPECT_FALSE(direct_reader_ready()) << "the guard puts the shipped state back";
}

// ---- maybe_remind

class RemindTest : public test_util::WatchFixture {
 protected:
  // The data folder is there, as the watcher's start log made it.
  void SetUp() override {
    WatchFixture::SetUp();
    fs::create_directories(files::to_path(data()));
  }
  // A fresh home per case of a table: its own desktop, data folder, state.
  void new_home(int n) {
    home_override_.reset();
    home_override_.emplace(kHomeVariable, dir_.sub("case-" + std::to_string(n)));
    fs::create_directories(files::to_path(files::join(case_home(), "Desktop")));
    fs::create_directories(files::to_path(files::join(case_home(), "sorune")));
    // Must come after the variable is set, so that the paths are worked out from the new home and
    // not kept from the previous case.
    internal::reset_places();
  }
  // Needs the variable to be set, as it is once new_home has placed its override: getenv gives
  // null for an unset one, and a string cannot be built from that.
  std::string case_home() const { return std::getenv(kHomeVariable); }
  // One call of maybe_remind by a watcher that finds `state` in its file
  // (seeded(state)), its clock at `now`; `state` becomes what the call left,
  // also when it failed.
  static void remind(Json& state, std::chrono::system_clock::time_point now) {
    // The file is the only way the state reaches the watcher, so it has to be written before the
    // Watcher is built. An empty state writes nothing, which stands for a first start without a
    // state file.
    if (!state.empty()) files::write_all(places().STATE_FILE, seeded(state));
    Watcher w(test_util::hooks_at(now));
    // The watcher ends with this function, so its state is copied out on both paths. The exception
    // is passed on for the test to check.
    try {
      maybe_remind(w);
    } catch (...) {
      state = w.state();
      throw;
    }
    state = w.state();
  }
  // The state file as remind() writes it for `state`: spread over lines,
  // unlike any save, so a file that still reads so was never saved. "" for
  // no file.
  static std::string seeded(const Json& state) { return state.empty() ? "" : state.dump(2); }
  // A missing file reads as "", the same as seeded() gives for an empty state, so the two can be
  // compared without a special case.
  std::string state_file() const { return exists(P().STATE_FILE) ? files::read_all(P().STATE_FILE) : ""; }
  std::string page() const { return files::join(P().BASE, REMINDER_PAGE); }
  std::vector<std::string> log_messages() const {
    std::vector<std::string> out;
    for (const std::string& line : test_util::split_lines(log_text())) out.push_back(test_util::log_message(line));
    return out;
  }
  // What was opened since the previous call, once `expected` more paths
  // arrived (the stand-in runs detached, so a page's line may come late).
  std::vector<std::string> newly_opened(std::size_t expected) {
    // Paths and markers share one running list, and seen_ is the position behind the last marker.
    // First call with one page: the list is {page}, and seen_ becomes 2. Second call: it waits for
    // entry 3, the list is {page, marker, page}, and only index 2 is returned.
    opened(seen_ + expected);
    std::vector<std::string> all = opened_before_marker();
    std::vector<std::string> out;
    for (std::size_t i = seen_; i < all.size(); ++i) {
      if (all[i].find("marker-") == std::string::npos) out.push_back(all[i]);
    }
    seen_ = all.size() + 1;  // the marker itself
    return out;
  }
  void TearDown() override {
    // The override goes first, so that the paths are next worked out from the restored home. For a
    // test that never called new_home the reset of the empty optional does nothing.
    home_override_.reset();
    internal::reset_places();
  }

  std::optional<test_util::ScopedEnv> home_override_;
  // Not set back by new_home: the list of opened paths runs on through all cases of a table.
  std::size_t seen_ = 0;
};

struct ScheduleOnDesktop {
  int year;
  unsigned month;
  std::set<int> on_duty;
};

// An empty `log` is what marks a case without a page; sub and period are then not looked at.
struct RemindCase {
  const char* what;
  std::chrono::system_clock::time_point now;
  Json state;                               // the watcher's state before the call
  std::optional<ScheduleOnDesktop> shift;   // a schedule PDF on the desktop
  bool unreadable_shift = false;            // a "勤務予定表" PDF that is no PDF
  // False only for the case before 08:00. A closed day and a day with a processed file get their
  // key too, although no page is shown.
  bool settles = true;                      // the daily key is stored
  std::string log;                          // the log line of a shown page; "" for none
  std::string sub, period;                  // the page's subtitle and period; unused when none
};

// A call has four outcomes. Before 08:00 nothing changes, and the same holds for a day already
// settled. A closed day, or one whose last_run is today, only stores the key. Otherwise the page
// is written, opened and logged, and the key is stored.
TEST_F(RemindTest, EachCallSettlesTheDayOrShowsThePageAsTheCalendarSays) {
  const Json empty = Json::object();
  const std::vector<RemindCase> cases = {
      {"07:59: too early", local_time(2026, 6, 1, 7, 59, 59), empty, std::nullopt, false, false, "", "", ""},
      {"Monday 1 June 08:00: first open day of the month", local_time(2026, 6, 1, 8, 0, 0), empty, std::nullopt, false,
       true, "お知らせ表示: 4か月先まで（2026-06-01 〜 2026-10-01）", "毎月・月初の特別チェックの日",
       "2026/06/01（月） 〜 2026/10/01（木）"},
      {"Thursday 2 July after a closed Wednesday", local_time(2026, 7, 2, 8, 0, 0), empty, std::nullopt, false, true,
       "お知らせ表示: 4か月先まで（2026-07-02 〜 2026-11-02）", "毎月・月初の特別チェックの日",
       "2026/07/02（木） 〜 2026/11/02（月）"},
      {"Tuesday 7 July after an open Monday", local_time(2026, 7, 7, 8, 0, 0), empty, std::nullopt, false, true,
       "お知らせ表示: 1週間先まで（2026-07-07 〜 2026-07-14）", "まいにちのチェック",
       "2026/07/07（火） 〜 2026/07/14（火）"},
      {"Tuesday 7 July, the July schedule closes Monday", local_time(2026, 7, 7, 8, 0, 0), empty,
       ScheduleOnDesktop{2026, 7, {2, 7}}, false, true, "お知らせ表示: 1か月先まで（2026-07-07 〜 2026-08-07）",
       "毎週・週初めのチェックの日", "2026/07/07（火） 〜 2026/08/07（金）"},
      {"Monday 6 July with nobody on duty by the July schedule", local_time(2026, 7, 6, 8, 0, 0), empty,
       ScheduleOnDesktop{2026, 7, {2, 7}}, false, true, "", "", ""},
      {"Monday 6 July with a June schedule: the weekday rule", local_time(2026, 7, 6, 8, 0, 0), empty,
       ScheduleOnDesktop{2026, 6, {1, 2}}, false, true, "お知らせ表示: 1か月先まで（2026-07-06 〜 2026-08-06）",
       "毎週・週初めのチェックの日", "2026/07/06（月） 〜 2026/08/06（木）"},
      {"Monday 6 July with an unreadable schedule: the weekday rule", local_time(2026, 7, 6, 8, 0, 0), empty,
       std::nullopt, true, true, "お知らせ表示: 1か月先まで（2026-07-06 〜 2026-08-06）", "毎週・週初めのチェックの日",
       "2026/07/06（月） 〜 2026/08/06（木）"},
      {"closed Wednesday 1 July", local_time(2026, 7, 1, 8, 0, 0), empty, std::nullopt, false, true, "", "", ""},
      {"Wednesday 8 July open by the schedule", local_time(2026, 7, 8, 8, 0, 0), empty,
       ScheduleOnDesktop{2026, 7, {2, 8}}, false, true, "お知らせ表示: 1か月先まで（2026-07-08 〜 2026-08-08）",
       "毎週・週初めのチェックの日", "2026/07/08（水） 〜 2026/08/08（土）"},
      {"Saturday 31 October 2026, first open day of the month", local_time(2026, 10, 31, 8, 0, 0), empty,
       ScheduleOnDesktop{2026, 10, {31}}, false, true, "お知らせ表示: 4か月先まで（2026-10-31 〜 2027-02-28）",
       "毎月・月初の特別チェックの日", "2026/10/31（土） 〜 2027/02/28（日）"},
      {"Sunday 31 October 2027 open by the schedule", local_time(2027, 10, 31, 8, 0, 0), empty,
       ScheduleOnDesktop{2027, 10, {31}}, false, true, "お知らせ表示: 4か月先まで（2027-10-31 〜 2028-02-29）",
       "毎月・月初の特別チェックの日", "2027/10/31（日） 〜 2028/02/29（火）"},
      {"a file was processed today", local_time(2026, 6, 1, 8, 0, 0), Json{{"last_run", "2026-06-01"}},
       std::nullopt, false, true, "", "", ""},
      {"a file was processed yesterday", local_time(2026, 6, 1, 8, 0, 0), Json{{"last_run", "2026-05-31"}},
       std::nullopt, false, true, "お知らせ表示: 4か月先まで（2026-06-01 〜 2026-10-01）", "毎月・月初の特別チェックの日",
       "2026/06/01（月） 〜 2026/10/01（木）"},
      {"already settled today", local_time(2026, 6, 1, 9, 0, 0), Json{{"remind_2026-06-01", true}}, std::nullopt,
       false, true, "", "", ""},
      {"a daily key that is not true does not settle", local_time(2026, 6, 1, 9, 0, 0),
       Json{{"remind_2026-06-01", "true"}}, std::nullopt, false, true,
       "お知らせ表示: 4か月先まで（2026-06-01 〜 2026-10-01）", "毎月・月初の特別チェックの日",
       "2026/06/01（月） 〜 2026/10/01（木）"},
      {"late in the evening, still unsettled", local_time(2026, 6, 2, 23, 59, 0), empty, std::nullopt, false, true,
       "お知らせ表示: 1週間先まで（2026-06-02 〜 2026-06-09）", "まいにちのチェック",
       "2026/06/02（火） 〜 2026/06/09（火）"},
  };
  int n = 0;
  for (const RemindCase& c : cases) {
    SCOPED_TRACE(c.what);
    new_home(++n);
    if (c.shift) {
      // The file name carries only the month; the year stands in the printed heading.
      print_schedule(files::join(P().DESKTOP, "勤務予定表_" + std::to_string(c.shift->month) + "月.pdf"), c.shift->year,
                     c.shift->month, c.shift->on_duty);
    }
    if (c.unreadable_shift) files::write_all(files::join(P().DESKTOP, "勤務予定表.pdf"), "壊れたファイル");
    const std::string key = remind_key(local_day_hour(c.now).date);
    // contains has to come first, because [] on a const Json needs an existing key. The comparison
    // is with the boolean, so the text "true" does not count as settled: that case shows the page
    // and ends with a real true in its place.
    const bool was_settled = c.state.contains(key) && c.state[key] == true;

    Json state = c.state;
    remind(state, c.now);

    const bool shown = !c.log.empty();
    Json want_state = c.state;
    if (c.settles) want_state[key] = true;
    EXPECT_EQ(state, want_state);
    // A save is recognised by its layout. dump_line writes one line while the seeded file is
    // spread over several, so the other branch also catches a needless save with unchanged
    // content. The settled case belongs there: its key is expected, but nothing is written.
    if (c.settles && !was_settled) {
      EXPECT_EQ(files::read_all(P().STATE_FILE), json::dump_line(want_state));
    } else {
      EXPECT_EQ(state_file(), seeded(c.state)) << "nothing to save";
    }
    // The whole log is compared, so an unreadable schedule must not leave a line of its own.
    EXPECT_EQ(log_messages(), shown ? std::vector<std::string>{c.log} : std::vector<std::string>{});
    EXPECT_EQ(newly_opened(shown ? 1 : 0), shown ? std::vector<std::string>{page()} : std::vector<std::string>{});
    // ASSERT, because the lines below read the page. A failure here ends the test, with the
    // remaining cases not run.
    ASSERT_EQ(exists(page()), shown);
    if (!shown) continue;
    const std::string bytes = files::read_all(page());
    // reminder_html itself starts with the doctype, so the mark is added when the file is written.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u) << "UTF-8 with a byte-order mark";
    EXPECT_NE(bytes.find("<div class=\"sub\">" + c.sub + "</div>"), std::string::npos);
    // Cuts the scope out of the expected log line, between the fixed prefix and the first
    // full-width bracket, giving for example 4か月先まで. Both numbers count bytes, as substr and find
    // do.
    const std::string scope = c.log.substr(std::string("お知らせ表示: ").size(), c.log.find("（") - std::string("お知らせ表示: ").size());
    EXPECT_NE(bytes.find("今日は「" + scope + "」をチェック"), std::string::npos);
    EXPECT_NE(bytes.find("<div class=\"period\">📅 期間: " + c.period + "</div>"), std::string::npos);
    EXPECT_NE(bytes.find(kExportSteps), std::string::npos) << "no direct reader: the export steps";
  }
}

TEST_F(RemindTest, ASettledDayStaysSettledAndTheNextDayStartsAnew) {
  Json state = Json::object();
  // Only the first of the four calls shows a page: at 08:00:05 and 17:00 the day is settled, and
  // at 07:59 the next day it is too early.
  for (auto t : {local_time(2026, 6, 1, 8, 0, 0), local_time(2026, 6, 1, 8, 0, 5), local_time(2026, 6, 1, 17, 0, 0),
                 local_time(2026, 6, 2, 7, 59, 0)}) {
    remind(state, t);
  }
  const std::string page = files::join(P().BASE, REMINDER_PAGE);
  EXPECT_EQ(newly_opened(1), std::vector<std::string>{page});
  EXPECT_EQ(log_messages(), std::vector<std::string>{"お知らせ表示: 4か月先まで（2026-06-01 〜 2026-10-01）"});

  // The page was closed at once; the next morning brings the next page in
  // its place.
  remind(state, local_time(2026, 6, 2, 8, 0, 0));
  EXPECT_EQ(newly_opened(1), std::vector<std::string>{page});
  EXPECT_NE(files::read_all(page).find("2026/06/02（火） 〜 2026/06/09（火）"), std::string::npos);
  // The key of the day before stays in the file next to the new one, each with its own date.
  EXPECT_EQ(files::read_all(P().STATE_FILE), "{\"remind_2026-06-01\": true, \"remind_2026-06-02\": true}");
  EXPECT_EQ(log_messages().size(), 2u);
}

TEST_F(RemindTest, APageThatCannotBeWrittenLeavesTheDayUnsettled) {
  // A folder in the page's place: writing the page fails.
  const std::string page = files::join(P().BASE, REMINDER_PAGE);
  fs::create_directories(files::to_path(page));
  // The date is not today, so it does not hold the reminder back, and a state that is not empty
  // gives a file whose layout can show an unwanted save.
  Json state = Json{{"last_run", "2026-05-29"}};
  // The order inside maybe_remind matters here: the page is written before the key, the log line
  // and the browser. With the key first, the failure would use up the day's reminder.
  EXPECT_THROW(remind(state, local_time(2026, 6, 1, 8, 0, 0)), FileError);
  EXPECT_EQ(state, (Json{{"last_run", "2026-05-29"}}));
  EXPECT_EQ(state_file(), seeded(state)) << "nothing saved";
  EXPECT_EQ(log_text(), "");
  EXPECT_EQ(newly_opened(0), std::vector<std::string>{});

  // Once the page can be written, the next pass shows it.
  fs::remove(files::to_path(page));
  remind(state, local_time(2026, 6, 1, 8, 0, 5));
  EXPECT_EQ(state["remind_2026-06-01"], true);
  EXPECT_EQ(newly_opened(1), std::vector<std::string>{page});
  EXPECT_TRUE(fs::is_regular_file(files::to_path(page)));
}

// ---- the reminder's turn in the watch loop

class RemindInLoopTest : public test_util::WatchFixture {
 protected:
  // The loop's clock stands still during a pass and jumps to the next
  // entry of `times` at each sleep after a pass.
  WatchHooks hooks(std::vector<std::chrono::system_clock::time_point> times) {
    times_ = std::move(times);
    WatchHooks h;
    h.port = port_;
    h.max_passes = static_cast<long>(times_.size());
    // The hooks hold a pointer to the fixture and read its members at each call, so they must not
    // outlive it. The index is not checked; max_passes, set to the number of entries, ties the
    // loop to the table.
    h.now = [this] { return times_[pass_]; };
    h.sleep = [this](Ms d) {
      // Runs at every sleep, whatever its length, and before the clock moves on. Only a sleep of
      // exactly POLL_SEC ends a pass.
      if (on_sleep_) on_sleep_(d);
      if (d == std::chrono::seconds(POLL_SEC)) ++pass_;
    };
    return h;
  }
  std::vector<std::string> log_messages() const {
    std::vector<std::string> out;
    for (const std::string& line : test_util::split_lines(log_text())) out.push_back(test_util::log_message(line));
    return out;
  }
  int port_ = test_util::free_guard_port();
  std::vector<std::chrono::system_clock::time_point> times_;
  std::size_t pass_ = 0;
  std::function<void(Ms)> on_sleep_;
};

TEST_F(RemindInLoopTest, AFileProcessedAt0730KeepsTheMorningReminderAway) {
  add_config("うちの予約.json",
             R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "氏名": "名前", "チェア": "チェア", "処置名": "内容"}})");
  ensure_inbox();
  drop_text("予約一覧.csv", "日付,開始,終了,名前,チェア,内容\n2026/06/01,9:00,9:30,患者,Dr1,検診\n");
  // The first pass processes the file at 07:30 and stores last_run, while it is too early for a
  // reminder. The second pass at 08:00 finds last_run equal to today and stores the key without a
  // page.
  ASSERT_TRUE(watch_main(hooks({local_time(2026, 6, 1, 7, 30, 0), local_time(2026, 6, 1, 8, 0, 0)})));
  opened(1);
  // The name of the result page takes its time from the loop's clock, 07:30:00, which shows that
  // the file was handled in the first pass.
  EXPECT_EQ(opened_before_marker(), std::vector<std::string>{files::join(data(), "ミオラ結果_20260601_073000.html")});
  EXPECT_FALSE(exists(files::join(data(), REMINDER_PAGE)));
  // Keys stand in the order they were first stored, so the daily key from the second pass comes
  // last.
  EXPECT_EQ(files::read_all(P().STATE_FILE),
            "{\"last_run\": \"2026-06-01\", \"tidied\": \"2026-06-01\", \"remind_2026-06-01\": true}");
}

TEST_F(RemindInLoopTest, AFailedReminderIsTriedAgainOnTheNextPass) {
  ensure_inbox();
  const std::string page = files::join(data(), REMINDER_PAGE);
  fs::create_directories(files::to_path(page));
  // The first pass fails on the folder, and this sleep clears it before the second. It runs at
  // every sleep and would remove a written page as well, so the checks below go by the log and the
  // opened path, not by the file.
  on_sleep_ = [&](Ms) { fs::remove(files::to_path(page)); };
  ASSERT_TRUE(watch_main(hooks({local_time(2026, 6, 1, 8, 0, 0), local_time(2026, 6, 1, 8, 0, 5)})));
  const std::vector<std::string> log = log_messages();
  // At least the start line, the loop's error and the reminder; the error may take more than one
  // line, hence the look at the last one.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[1], "監視ループでエラー:");
  EXPECT_EQ(log.back(), "お知らせ表示: 4か月先まで（2026-06-01 〜 2026-10-01）");
  opened(1);
  EXPECT_EQ(opened_before_marker(), std::vector<std::string>{page});
  // The error did not end the loop or lose its other work: the tidy mark is there, and the daily
  // key came only with the page that succeeded.
  EXPECT_EQ(files::read_all(P().STATE_FILE), "{\"tidied\": \"2026-06-01\", \"remind_2026-06-01\": true}");
}

}  // namespace
}  // namespace sorune
