// Staffing checks against the shift: closed days in both schedule forms,
// staff off or outside their hours, required staff, and the date rules.
#include <gtest/gtest.h>

#include "check/day_roster.h"
#include "common/error.h"
#include "engine_fixture.h"

namespace sorune {
namespace {

using testing::blocks_with;
using testing::Booking;
using testing::day_of;
using testing::messages_in;
using testing::month_schedule;
using testing::settings_with;

// Five bookings in the same half hour, on chairs DH1 to DH5 with patient numbers 0 to 4. The
// closed-day messages below quote the count as 5件, so a different loop bound must be matched in
// those texts.
std::vector<Booking> five() {
  std::vector<Booking> b;
  for (int i = 0; i < 5; ++i) b.push_back({"10:00", "10:30", "DH" + std::to_string(i + 1), std::to_string(i), "患者"});
  return b;
}

// Builds the by-date form: keys 2026-07-01 to 2026-07-31, with the day padded to two digits, and
// no key for the 4th. The gap lies between existing keys, so it reads as a closed day rather than
// as a date the schedule doesn't cover.
ShiftSchedule by_date_july_without_4th() {
  ShiftSchedule s;
  // The map has to exist before the loop dereferences by_date.
  s.by_date.emplace();
  for (int d = 1; d <= 31; ++d) {
    if (d == 4) continue;
    (*s.by_date)["2026-07-" + std::string(d < 10 ? "0" : "") + std::to_string(d)] = {{"田中", "DH", "9:00", "18:00"}};
  }
  return s;
}

// A day counts as closed only if the schedule covers it. The month form covers July and lists
// staff on the 6th alone, so 令和8.07.04 (2026-07-04) is reported while 令和8.08.04 is not. In the
// by-date form the missing 4th is reported, but August 1st, after the last key, is not. A date
// outside the Reiwa form can't be tied to the schedule and gives nothing.
TEST(ClosedDayTest, CoveredDaysInBothScheduleForms) {
  const ShiftSchedule month = month_schedule("2026-07", {6}, {{"田中", "DH", "9:00", "18:00"}});
  const ShiftSchedule by_date = by_date_july_without_4th();
  const std::string closed = ": この日は出勤者がいません（休診日）が、予約が5件入っています";
  struct Case {
    std::string what;
    // Points at the two schedules above, which must outlive the table. Null stands for a run
    // without a schedule.
    const ShiftSchedule* shift;
    std::string date;
    Json option;
    std::vector<std::string> expected;
  };
  const Json on = {{"enabled", true}, {"level", "エラー"}};
  const std::vector<Case> cases = {
      {"month form, day listing nobody", &month, "令和8.07.04", on, {"令和8.07.04" + closed}},
      {"month form, switched off", &month, "令和8.07.04", {{"enabled", false}}, {}},
      {"month form, other month", &month, "令和8.08.04", on, {}},
      {"by-date form, missing key inside the range", &by_date, "令和8.07.04", on, {"令和8.07.04" + closed}},
      {"by-date form, after the range", &by_date, "令和8.08.01", on, {}},
      {"no schedule", nullptr, "令和8.07.04", on, {}},
      {"no Reiwa date", &month, "2026-07-04", on, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s = settings_with({{"closed_day_booking", c.option}});
    // Filtering by category keeps other checks' findings on these five overlapping bookings out of
    // the comparison.
    EXPECT_EQ(messages_in(patrol(day_of(c.date, five()), c.shift, &s), Category::kClosedDayBooking), c.expected);
  }
}

TEST(ClosedDayTest, LevelTextCarriedThrough) {
  Settings s = settings_with({{"closed_day_booking", {{"enabled", true}, {"level", "要確認"}}}});
  ShiftSchedule month = month_schedule("2026-07", {6}, {{"田中", "DH", "9:00", "18:00"}});
  auto issues = testing::issues_in(patrol(day_of("令和8.07.04", five()), &month, &s), Category::kClosedDayBooking);
  // ASSERT rather than EXPECT, because the next line would read past the end of an empty vector.
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].level, Severity::from_text("要確認"));
}

// Both result lists are checked for each booking, so a name missing from the shift must give the
// staff-off message without an off-hours one as well. Duty times are quoted as the shift writes
// them: 09:00 stays 09:00 in the first case and 9:00 stays 9:00 in the last.
TEST(StaffOnShiftTest, Cases) {
  const std::string D = "令和8.07.06";
  const ShiftList list = {{"院長", "Dr", "09:00", "13:00"}, {"佐藤", "DH", "9:00", "18:00"}};
  struct Case {
    std::string what;
    Booking booking;
    ShiftList shift;
    std::vector<std::string> off;
    std::vector<std::string> outside;
  };
  const std::vector<Case> cases = {
      {"alias of the director, booked past the duty end",
       {"12:30", "13:30", "Dr1", "1", "患者A", "穂鷹"},
       list,
       {},
       {D + " 12:30～13:30 患者A(1) [Dr1] 担当「穂鷹」の勤務は09:00～13:00です"}},
      {"inside the duty", {"12:00", "13:00", "Dr1", "1", "患者A", "院長"}, list, {}, {}},
      {"nobody of that name",
       {"10:00", "10:30", "DH1", "1", "患者A", "鈴木"},
       list,
       {D + " 10:00～10:30 患者A(1) [DH1] 担当「鈴木」はこの日のシフトにいません（休みまたは名前不一致）"},
       {}},
      {"empty staff raises no staffing issue", {"10:00", "10:30", "DH1", "1", "患者A", ""}, list, {}, {}},
      {"several persons: the first listed entry that fits decides",
       {"12:30", "13:30", "DH1", "1", "患者A", "院長 TC"},
       {{"TC", "TC", "9:00", "18:00"}, {"院長", "Dr", "9:00", "13:00"}},
       {},
       {}},
      {"several persons, the other order",
       {"12:30", "13:30", "DH1", "1", "患者A", "院長 TC"},
       {{"院長", "Dr", "9:00", "13:00"}, {"TC", "TC", "9:00", "18:00"}},
       {},
       {D + " 12:30～13:30 患者A(1) [DH1] 担当「院長 TC」の勤務は9:00～13:00です"}},
  };
  // No alias is set up here, yet the first case needs 穂鷹 to resolve to 院長 and take over the
  // 09:00～13:00 duty. The default settings must go on providing that link.
  Settings s = settings_with();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The staff list goes on the 6th, the day D names. On another day the bookings would meet no
    // list and the expected messages would not appear.
    ShiftSchedule shift = month_schedule("2026-07", {6}, c.shift);
    PatrolResult r = patrol(day_of(D, {c.booking}), &shift, &s);
    EXPECT_EQ(messages_in(r, Category::kStaffOff), c.off);
    EXPECT_EQ(messages_in(r, Category::kStaffOffHours), c.outside);
  }
}

TEST(RequiredStaffTest, Cases) {
  // Two entries are there to stay silent. 鈴木 has the weekday as "Tue", not 火, and the last entry
  // has a weekday but no name. Tuesday therefore expects one message, for 穂鷹, whose role is
  // appended to the name as 穂鷹Dr.
  const Json required = Json::array({{{"name", "穂鷹"}, {"weekday", "火"}, {"role", "Dr"}},
                                     {{"name", "佐藤"}, {"weekday", "水"}},
                                     {{"name", "鈴木"}, {"weekday", "Tue"}},
                                     {{"weekday", "火"}}});
  Settings s = settings_with({{"required_staff", required}});
  struct Case {
    std::string date;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // Tuesday: only an entry named 院長, and aliases do not count here.
      {"令和8.07.07", {"令和8.07.07（火曜）: 穂鷹Dr が出勤予定に入っていません（火曜は出勤必須の設定です）"}},
      // Wednesday: 佐藤 is listed as 佐藤 花子.
      {"令和8.07.08", {}},
      // Thursday: nobody required.
      {"令和8.07.09", {}},
  };
  // The same two people work on all three days, so the differing results come from the weekday
  // alone.
  ShiftSchedule shift =
      month_schedule("2026-07", {7, 8, 9}, {{"院長", "Dr", "9:00", "18:00"}, {"佐藤　花子", "DH", "9:00", "18:00"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(messages_in(patrol(day_of(c.date, {{"10:00", "10:30", "DH1", "1", "患者A", "院長"}}), &shift, &s),
                          Category::kRequiredStaffAbsent),
              c.expected);
  }
}

// February 2026 has 28 days, so the 30th has no weekday. The failure needs two things together: a
// required-staff setting and a schedule that lists that very date. Taking away either one, or the
// whole schedule, lets the run finish.
TEST(RequiredStaffTest, NonExistentDateFailsOnlyWhenTheWeekdayIsNeeded) {
  const Json required = Json::array({{{"name", "院長"}, {"weekday", "月"}}});
  const std::string date = "令和8.02.30";
  ShiftSchedule listed = month_schedule("2026-02", {30}, {{"院長", "Dr", "9:00", "18:00"}});
  // Lists the 27th only, so the booked date has no staff list and its weekday is never asked for.
  ShiftSchedule not_listed = month_schedule("2026-02", {27}, {{"院長", "Dr", "9:00", "18:00"}});
  const auto recs = day_of(date, {{"10:00", "10:30", "DH1", "1", "患者A", "院長"}});

  Settings with_required = settings_with({{"required_staff", required}});
  Settings without_required = settings_with();
  EXPECT_THROW(patrol(recs, &listed, &with_required), ValueError);
  EXPECT_NO_THROW(patrol(recs, &listed, &without_required));
  EXPECT_NO_THROW(patrol(recs, &not_listed, &with_required));
  EXPECT_NO_THROW(patrol(recs, nullptr, &with_required));

  // The by-date form must fail in the same way when its key names the impossible date.
  ShiftSchedule by_date;
  by_date.by_date.emplace();
  (*by_date.by_date)["2026-02-30"] = {{"院長", "Dr", "9:00", "18:00"}};
  EXPECT_THROW(patrol(recs, &by_date, &with_required), ValueError);
}

// The bookings are built to break several rules at once: 佐藤 is booked at 11:00 after a duty ending
// at 10:00, 不在 is not on the shift, and 誰か is required on Mondays but absent. Silence on the
// undated days therefore means the checks were skipped, not that they had nothing to find.
TEST(DateBasedChecksTest, DayWithoutReiwaDateSkipsThemAll) {
  Settings s = settings_with({{"required_staff", Json::array({{{"name", "誰か"}, {"weekday", "月"}}})},
                              {"treatment_constraints",
                               {{"enabled", true}, {"level", "エラー"},
                                {"rules", Json::array({{{"keyword", "SC"}, {"allowed_roles", {"Dr"}}}})}}}});
  ShiftSchedule shift = month_schedule("2026-07", {6}, {{"佐藤", "DH", "9:00", "10:00"}});
  const std::vector<Booking> b = {{"11:00", "11:30", "DH1", "1", "患者A", "佐藤"},
                                  {"11:00", "11:30", "DH2", "2", "患者B", "不在"}};
  // The second text does name the Reiwa era, but not in the dotted form 令和8.07.06, so it is
  // treated like the first.
  for (const std::string date : {"2026-07-06", "令和8年7月6日"}) {
    SCOPED_TRACE(date);
    PatrolResult r = patrol(day_of(date, b), &shift, &s);
    // Fails on an issue of any category and prints it, which is stricter than looking at the five
    // categories below.
    for (const Issue& i : r.issues) ADD_FAILURE() << i.category << " " << i.message;
    EXPECT_TRUE(blocks_with(r, InfoKind::kMonthMismatch).empty());
    // The capacity stays at 9 although the shift lists a single person, so the staff list has no
    // influence on an undated day.
    for (const SlotStat& st : r.stats.at(date)) EXPECT_EQ(st.cap, 9);
  }
  // The same day with its Reiwa date meets every one of those checks.
  PatrolResult dated = patrol(day_of("令和8.07.06", b), &shift, &s);
  for (Category category : {Category::kStaffOff, Category::kStaffOffHours, Category::kRequiredStaffAbsent,
                            Category::kTreatmentStaff, Category::kUnderstaffed}) {
    EXPECT_EQ(messages_in(dated, category).size(), 1u) << category;
  }
}

// match_staff is the reference and DayRoster must agree with it for each name and list. The
// comparison is between pointers, so the roster has to return the list's own entry, not a copy,
// and the same one where two entries could fit, as with the two 佐藤 in the third list.
TEST(DayRosterTest, MatchesLikeMatchStaff) {
  const StaffAlias alias = {{"院長", {"穂鷹", "院長"}}, {"TC", {"ＴＣ", "TC"}}, {"空", {"．"}}};
  const std::vector<ShiftList> lists = {
      {{"院長", "Dr", "9:00", "18:00"}, {"TC", "TC", "9:00", "18:00"}},
      {{"TC", "TC", "9:00", "18:00"}, {"院長", "Dr", "9:00", "18:00"}},
      {{"Ｄｒ．　佐藤", "Dr", "9:00", "18:00"}, {"佐藤", "DH", "9:00", "18:00"}},
      {{"空", "他", "9:00", "18:00"}, {"院長", "Dr", "9:00", "18:00"}},
  };
  Settings s = settings_with();
  // One cache serves the four rosters in turn. An answer carried over from an earlier list would
  // show up as a pointer into the wrong list.
  check::RunCache cache(s);
  for (const ShiftList& list : lists) {
    check::DayRoster roster(list, alias, cache);
    for (const std::string staff : {"院長代理", "T", "DH", "穂鷹", "ＴＣ", "院長 TC", "佐藤", "Dr佐藤", "", "　", "鈴木"}) {
      SCOPED_TRACE(staff);
      const ShiftEntry* want = match_staff(staff, list, &alias);
      EXPECT_EQ(roster.match(staff), want);
      EXPECT_EQ(roster.match(staff), want);  // remembered answer
    }
  }
}

}  // namespace
}  // namespace sorune
