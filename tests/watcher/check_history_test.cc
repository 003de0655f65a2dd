// The check history: one record per day, the latest check's, kept for
// HISTORY_KEEP_DAYS; a damaged file is set aside and never stops a check.
#include "watcher/check_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using test_util::local_time;

// Checks how the history is merged, turned into text and kept on disk. The first tests work on
// values alone: check() builds the records of one check, with_check folds them into a history, and
// times() reduces the result to what the tables compare. The text tests pair history_text with
// parse_history. The fixture tests call record_check and read_history on a data folder, where a
// damaged file has to move aside before the history can start again. Check times are passed in as
// values, so the ages in the tables are fixed.
const std::string kD1 = "令和8.07.06", kD2 = "令和8.07.07", kD3 = "令和8.07.08";

// Start and chair go into both the booking and the message, so issues made with different ones
// differ in their text as well.
Issue about(Category c, const std::string& day, const std::string& start, const std::string& chair = "Dr1") {
  const BookingRef b{start, "10:00", chair, "院長", "1001", "山田　花子"};
  return Issue{Severity::warning(), c, day + " " + start + "～10:00 山田　花子(1001) [" + chair + "]", day, {b}};
}

// One check at `at` over `days`, with `issues`.
CheckHistory check(const std::string& at, const std::set<std::string>& days, const std::vector<Issue>& issues = {}) {
  // The first ten characters of the time are its date, giving a page name such as
  // ミオラ結果_2026-07-05.html. A day without issues still gets a record, which the tables below count
  // on.
  return day_records(issues, days, at, "ミオラ結果_" + at.substr(0, 10) + ".html");
}

// day -> the time of the check whose record the history holds.
std::map<std::string, std::string> times(const CheckHistory& h) {
  // Drops page and findings, so that a comparison shows only which check won each day.
  std::map<std::string, std::string> out;
  for (const auto& [day, r] : h) out[day] = r.checked_at;
  return out;
}

TEST(WithCheckTest, OneRecordPerDayTheLatestChecksKept) {
  const std::string t1 = "2026-07-05 18:00:00", t2 = "2026-07-06 08:00:00", t3 = "2026-07-06 09:00:00";
  // Earlier than every check in the table, so age removes nothing here.
  const std::string keep_all = "2000-01-01 00:00:00";
  struct Case {
    const char* what;
    std::vector<CheckHistory> checks;  // recorded in this order
    std::map<std::string, std::string> expected;
  };
  // The check's time decides, not the order of recording. In the last case t3 is recorded first
  // and keeps kD1 against the earlier t2, while kD2, which t3 did not cover, is added from t2.
  const Case cases[] = {
      {"overlapping periods: the shared day goes to the later check",
       {check(t1, {kD1, kD2}), check(t2, {kD2, kD3})},
       {{kD1, t1}, {kD2, t2}, {kD3, t2}}},
      {"disjoint periods: both stay", {check(t1, {kD1}), check(t2, {kD3})}, {{kD1, t1}, {kD3, t2}}},
      {"the same period again replaces it", {check(t1, {kD1, kD2}), check(t2, {kD1, kD2})}, {{kD1, t2}, {kD2, t2}}},
      {"a day re-checked twice keeps the last", {check(t1, {kD1}), check(t2, {kD1}), check(t3, {kD1})}, {{kD1, t3}}},
      {"a check recorded late does not replace a later one", {check(t3, {kD1}), check(t2, {kD1, kD2})},
       {{kD1, t3}, {kD2, t2}}},
  };
  for (const Case& c : cases) {
    CheckHistory h;
    // Each result is the next call's starting history, so the cases build up in the order listed.
    for (const CheckHistory& one : c.checks) h = with_check(std::move(h), one, keep_all);
    EXPECT_EQ(times(h), c.expected) << c.what;
  }
}

TEST(WithCheckTest, ARecheckedDayHoldsOnlyItsLatestFindings) {
  const Issue a = about(Category::kChairSharing, kD1, "9:00"), b = about(Category::kOutsideHours, kD1, "18:30");
  CheckHistory h = with_check({}, check("2026-07-05 18:00:00", {kD1}, {a, b}), "2000-01-01 00:00:00");
  // The second check finds only b. Findings of the same day are replaced, not merged, so a has to
  // vanish.
  h = with_check(std::move(h), check("2026-07-06 08:00:00", {kD1}, {b}), "2000-01-01 00:00:00");
  ASSERT_EQ(h.at(kD1).findings.size(), 1u);
  EXPECT_EQ(h.at(kD1).findings[0].issue, b);
}

TEST(WithCheckTest, RecordsOlderThanTheKeepingPeriodGo) {
  // Texts in this fixed-width form, year first, sort in the order of time. The limit itself is
  // still kept: 08:00:00 stays and 07:59:59 goes.
  const std::string keep_from = "2026-04-07 08:00:00";
  struct Case {
    std::string at;
    bool kept;
  };
  const Case cases[] = {{"2026-04-07 07:59:59", false}, {"2026-04-07 08:00:00", true}, {"2025-12-31 23:59:59", false},
                        {"2026-07-06 08:00:00", true}};
  for (const Case& c : cases) {
    // The record under test is already in the history, and recording another day is what ages it
    // out. That new day must survive in every case.
    const CheckHistory h = with_check(check(c.at, {kD1}), check("2026-07-06 08:00:00", {kD2}), keep_from);
    EXPECT_EQ(h.count(kD1) == 1, c.kept) << c.at;
    EXPECT_EQ(h.count(kD2), 1u) << c.at;
  }
}

TEST(HistoryTextTest, ReadsBackWhatItWrote) {
  Issue custom = about(Category::kTreatmentStaff, kD2, "10:00", "DH1");
  custom.level = Severity::from_text("要相談");
  Issue pair = about(Category::kPatientDoubleBooking, kD1, "9:00");
  pair.bookings.push_back({"9:00", "9:40", "DH2", "佐藤", "1001", "山田　花子"});
  // An issue with no booking and with a line break in its message. The break must be written
  // escaped, or the text would not be the single line checked below. kD3, which has no issue,
  // covers an empty list of findings.
  Issue without = {Severity::warning(), Category::kUnderstaffed, kD1 + " DH が足りません\n  10:00～10:15 DH 1人", kD1, {}};
  const CheckHistory h = check("2026-07-06 08:00:00", {kD1, kD2, kD3}, {pair, custom, without});
  const std::string text = history_text(h);
  EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(parse_history(text), h);
}

TEST(ParseHistoryTest, ADamagedFileReadsAsNone) {
  const std::string good_day =
      R"({"checked_at": "2026-07-06 08:00:00", "page": "p.html", "findings": [{"key": "00000000000000ff", "level": "エラー", "category": "チェア相乗り", "message": "m", "bookings": [["9:00", "9:30", "Dr1", "院長", "1", "山田"]]}]})";
  auto doc = [&](const std::string& day) { return R"({"version": 1, "days": {"令和8.07.06": )" + day + "}}"; };
  // Without this, a mistake in good_day would make every refusal below pass for the wrong reason.
  ASSERT_TRUE(parse_history(doc(good_day)).has_value()) << "the good form";
  // Changes the first match only. `from` must occur in good_day: otherwise find gives npos and
  // replace throws out_of_range.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string d = good_day;
    d.replace(d.find(from), from.size(), to);
    return doc(d);
  };
  // One wrong field refuses the whole text; the result is no history at all, not one with the bad
  // record left out. Taking the patient's name from the six-field booking leaves the five fields
  // of that case.
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"version\": 1, \"days\": {"},
      {"a byte-order mark", "\xEF\xBB\xBF" + doc(good_day)},
      {"not an object", "[1, 2]"},
      {"another version", R"({"version": 2, "days": {}})"},
      {"no version", R"({"days": {}})"},
      {"days not an object", R"({"version": 1, "days": []})"},
      {"a time of another shape", with("2026-07-06 08:00:00", "2026/07/06 8:00")},
      {"a category it does not know", with("チェア相乗り", "椅子")},
      {"findings not a list", doc(R"({"checked_at": "2026-07-06 08:00:00", "page": "p.html", "findings": {}})")},
      {"a booking of five fields", with(R"("1", "山田"])", R"("1"])")},
      {"a number where a text belongs", with(R"("message": "m")", R"("message": 3)")},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(parse_history(text).has_value()) << what;
}

class CheckHistoryFileTest : public test_util::WatchFixture {
 protected:
  void SetUp() override {
    WatchFixture::SetUp();
    // Recording needs the folder to exist; the last test shows it throw without one.
    fs::create_directories(files::to_path(data()));
  }
  std::string file() const { return files::join(data(), HISTORY_FILE_NAME); }
  std::vector<std::string> set_aside() const {
    std::vector<std::string> out;
    for (const std::string& n : names_in(data())) {
      // Matches by prefix, as the rest of the name is not fixed here. The names come without their
      // folder.
      if (n.rfind(".check_history_壊れていた_", 0) == 0) out.push_back(n);
    }
    return out;
  }
};

TEST_F(CheckHistoryFileTest, ChecksRecordedOneAfterAnotherAllStay) {
  const auto t1 = local_time(2026, 7, 5, 18, 0, 0), t2 = local_time(2026, 7, 6, 8, 0, 0);
  EXPECT_TRUE(read_history(data(), t1).empty()) << "no file yet";
  record_check(data(), check(log_time_text(t1), {kD1, kD2}, {about(Category::kChairSharing, kD1, "9:00")}), t1);
  record_check(data(), check(log_time_text(t2), {kD2, kD3}), t2);
  const CheckHistory h = read_history(data(), t2);
  // Both checks covered kD2, so it carries the later time, while kD1 stays with the first check.
  EXPECT_EQ(times(h), (std::map<std::string, std::string>{
                          {kD1, log_time_text(t1)}, {kD2, log_time_text(t2)}, {kD3, log_time_text(t2)}}));
  EXPECT_EQ(h.at(kD1).findings.size(), 1u);
  // 91 days later the first check's day goes at the next record.
  const auto later = t1 + std::chrono::days(HISTORY_KEEP_DAYS) + std::chrono::hours(1);
  // This moment is one hour past the limit for t1. The second check ran 14 hours after t1, so its
  // kD3 still has 13 hours left.
  record_check(data(), check(log_time_text(later), {"令和8.10.05"}), later);
  const CheckHistory after = read_history(data(), later);
  EXPECT_EQ(after.count(kD1), 0u);
  EXPECT_EQ(after.count(kD3), 1u) << "checked less than 90 days before";
}

// The clinic's keep_days decides how long a day's check stays; 0 keeps
// every one.
TEST_F(CheckHistoryFileTest, AChecksDayStaysForTheClinicsKeepDays) {
  struct Case {
    int keep_days;
    int days_later;
    bool kept;
  } cases[] = {{30, 29, true}, {30, 31, false}, {365, 200, true}, {365, 366, false}, {0, 3000, true}};
  // The cases stand on both sides of each limit: with 30 days, 29 stays and 31 goes. The 200 days
  // under 365 also show that the clinic's number replaces the default.
  for (const Case& c : cases) {
    SCOPED_TRACE("keep_days " + std::to_string(c.keep_days) + ", " + std::to_string(c.days_later) + " days later");
    // Records left by the case before would count in this one. On the first pass there is no file,
    // and remove just returns false.
    std::filesystem::remove(files::to_path(files::join(data(), ".check_history.json")));
    const auto t1 = local_time(2026, 7, 5, 18, 0, 0);
    const auto later = t1 + std::chrono::days(c.days_later);
    record_check(data(), check(log_time_text(t1), {kD1}), t1, c.keep_days);
    record_check(data(), check(log_time_text(later), {kD2}), later, c.keep_days);
    // No keep_days is passed here, yet a record 3000 days old must come back, so reading must not
    // apply the default limit.
    const CheckHistory h = read_history(data(), later);
    EXPECT_EQ(h.count(kD1), c.kept ? 1u : 0u);
    EXPECT_EQ(h.count(kD2), 1u);
  }
}

TEST_F(CheckHistoryFileTest, ADamagedFileIsSetAsideOnceAndTheHistoryStartsAfresh) {
  const auto at = local_time(2026, 7, 6, 8, 0, 0);
  // Cut off inside a day's key, as a half-written file would be.
  const std::string damaged = "{\"version\": 1, \"days\": {\"令和8";
  files::write_all(file(), damaged);
  // Reading alone is enough to move the file away; the checks up to the next record rely on that.
  EXPECT_TRUE(read_history(data(), at).empty());
  // ASSERT, because the lines below take element 0.
  ASSERT_EQ(set_aside().size(), 1u);
  EXPECT_EQ(files::read_all(files::join(data(), set_aside()[0])), damaged) << "kept as it was";
  EXPECT_FALSE(exists(file()));
  record_check(data(), check(log_time_text(at), {kD1}), at);
  EXPECT_EQ(read_history(data(), at).size(), 1u);
  EXPECT_EQ(set_aside().size(), 1u) << "nothing more set aside";
  const std::string log = log_text();
  // One line end means one entry: neither the record nor the second read reported the damage
  // again.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("「" + set_aside()[0] + "」として残し"), std::string::npos) << log;
}

TEST_F(CheckHistoryFileTest, ADamagedFileMetWhileRecordingIsSetAsideToo) {
  const auto at = local_time(2026, 7, 6, 8, 0, 0);
  files::write_all(file(), "not json");
  // No read goes first, so record_check meets the damage itself and must still store the new day.
  record_check(data(), check(log_time_text(at), {kD1}), at);
  EXPECT_EQ(set_aside().size(), 1u);
  EXPECT_EQ(read_history(data(), at).size(), 1u);
}

TEST_F(CheckHistoryFileTest, AFolderInItsPlaceNeitherStopsAReadNorIsWrittenOver) {
  const auto at = local_time(2026, 7, 6, 8, 0, 0);
  // The inner folder makes it non-empty, so a plain remove could not clear the name.
  fs::create_directories(files::to_path(file()) / "x");
  EXPECT_TRUE(read_history(data(), at).empty());
  // Set aside like a damaged file: the name is free again.
  EXPECT_EQ(set_aside().size(), 1u);
  record_check(data(), check(log_time_text(at), {kD1}), at);
  EXPECT_EQ(read_history(data(), at).size(), 1u);
}

TEST_F(CheckHistoryFileTest, NoDataFolderIsAFileError) {
  fs::remove_all(files::to_path(data()));
  const auto at = local_time(2026, 7, 6, 8, 0, 0);
  EXPECT_TRUE(read_history(data(), at).empty());
  // A failed read passes for an empty history, but a failed record must reach the caller, or the
  // check would be lost unnoticed.
  EXPECT_THROW(record_check(data(), check(log_time_text(at), {kD1}), at), FileError);
}

}  // namespace
}  // namespace sorune
