// Treatment rules: keyword matching, treatment minutes with tolerance, and
// the chair, staff and role constraints.
#include <gtest/gtest.h>

#include "common/error.h"
#include "engine_fixture.h"

namespace sorune {
namespace {

using testing::Booking;
using testing::day_of;
using testing::messages_in;
using testing::month_schedule;
using testing::settings_with;

// Reiwa 8 is 2026, so this is 6 July 2026, the day the constraint tests put on their shift
// schedule. The expected messages start with this text exactly as written.
const std::string D = "令和8.07.06";

// Rules are taken as raw Json so that a test can pass odd shapes, such as a missing keyword or
// minutes given as text. Building the settings can itself throw ValueError, before any patrol
// runs. With the default tolerance of 0, a difference of one minute is already reported.
Settings minutes_rules(const Json& rules, int tolerance = 0, const std::string& level = "警告") {
  return settings_with({{"treatment_minutes", {{"enabled", true}, {"level", level}, {"tolerance", tolerance}, {"rules", rules}}}});
}

TEST(TreatmentMinutesTest, Cases) {
  struct Case {
    std::string what;
    Json rules;
    int tolerance;
    // Trailing fields may be left out. The expected messages show what then stands in: 患者A, number
    // 1 and the procedure SC.
    Booking booking;
    std::vector<std::string> expected;
  };
  // インプラント相談 contains both keywords, and the shorter one is listed first. Taking the first match
  // in list order would give 60 minutes and no message for the one-hour booking; the expected 30
  // shows that length decides.
  const Json implant = Json::array({{{"keyword", "インプラント"}, {"minutes", 60}},
                                    {{"keyword", "インプラント相談"}, {"minutes", 30}}});
  // The tolerance is inclusive: with 30 minutes and a tolerance of 5, a booking of 35 passes and
  // one of 36 is reported. In the SC2 row the 60-minute booking would break the SC rule, so
  // silence there proves there is no fallback to a shorter keyword.
  const std::vector<Case> cases = {
      {"the longest keyword wins whatever the order",
       implant,
       0,
       {"10:00", "11:00", "DH1", "1", "患者A", "田中", "インプラント相談"},
       {D + " 10:00～11:00 患者A(1) [DH1] インプラント相談: 60分ですが標準は30分です"}},
      {"the shorter keyword where the longer one is absent",
       implant,
       0,
       {"10:00", "10:30", "Dr1", "1", "患者A", "田中", "インプラント埋入"},
       {D + " 10:00～10:30 患者A(1) [Dr1] インプラント埋入: 30分ですが標準は60分です"}},
      {"full-width keyword, spaces and dots ignored on both sides",
       Json::array({{{"keyword", "Ｐ．ＭＴＣ"}, {"minutes", 30}}}),
       0,
       {"10:00", "10:45", "DH1", "1", "患者A", "田中", "P MTC."},
       {D + " 10:00～10:45 患者A(1) [DH1] P MTC.: 45分ですが標準は30分です"}},
      {"a numeric keyword is read as its decimal text",
       Json::array({{{"keyword", 3}, {"minutes", "30"}}}),
       0,
       {"10:00", "10:15", "DH1", "1", "患者A", "田中", "3回目"},
       {D + " 10:00～10:15 患者A(1) [DH1] 3回目: 15分ですが標準は30分です"}},
      {"beyond the tolerance", Json::array({{{"keyword", "SC"}, {"minutes", 30}}}), 5,
       {"10:00", "10:36", "DH1"}, {D + " 10:00～10:36 患者A(1) [DH1] SC: 36分ですが標準は30分です"}},
      {"within the tolerance", Json::array({{{"keyword", "SC"}, {"minutes", 30}}}), 5, {"10:00", "10:35", "DH1"}, {}},
      {"a longest rule without minutes claims the booking and says nothing",
       Json::array({{{"keyword", "SC"}, {"minutes", 30}}, {{"keyword", "SC2"}, {"minutes", 0}}}),
       0,
       {"10:00", "11:00", "DH1", "1", "患者A", "田中", "SC2回目"},
       {}},
      {"an empty keyword never matches",
       Json::array({{{"keyword", "　"}, {"minutes", 10}}, {{"minutes", 10}}}),
       0,
       {"10:00", "11:00", "DH1"},
       {}},
      {"an empty procedure has no rule", Json::array({{{"keyword", "SC"}, {"minutes", 30}}}), 0,
       {"10:00", "11:00", "DH1", "1", "患者A", "田中", ""}, {}},
      {"an empty rule list switches the check off", Json::array(), 0, {"10:00", "11:00", "DH1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s = minutes_rules(c.rules, c.tolerance);
    // The minutes check needs no shift list, hence nullptr. Filtering by category keeps findings
    // of other checks out, and comparing whole vectors makes an unexpected extra message fail too.
    EXPECT_EQ(messages_in(patrol(day_of(D, {c.booking}), nullptr, &s), Category::kTreatmentMinutes), c.expected);
  }
}

TEST(TreatmentMinutesTest, LevelFromSettingsAndMalformedMinutes) {
  // The level differs from the helper's default, so the test can pass only if the level is really
  // carried from the settings. The booking below lasts 40 minutes against 30, which gives one
  // issue.
  Settings s = minutes_rules(Json::array({{{"keyword", "SC"}, {"minutes", 30}}}), 0, "確認");
  auto issues = testing::issues_in(patrol(day_of(D, {{"10:00", "10:40", "DH1"}}), nullptr, &s), Category::kTreatmentMinutes);
  // An assertion that stops the test, because issues[0] is read next.
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].level, Severity::from_text("確認"));

  // A rule value that is no number is refused with the settings, before
  // any booking meets it.
  EXPECT_THROW(minutes_rules(Json::array({{{"keyword", "SC"}, {"minutes", "三十"}}})), ValueError);
}

// One settings block, with one level, feeds both the chair and the staff category.
Settings constraint_rules(const Json& rules, const std::string& level = "エラー") {
  return settings_with({{"treatment_constraints", {{"enabled", true}, {"level", level}, {"rules", rules}}}});
}

TEST(TreatmentConstraintsTest, Cases) {
  // The role test takes its roles from here. 鈴木 is left out on purpose, and 穂鷹 is not listed under
  // that name, yet it passes the Dr role test as an alias; the allowed_staff test compares the
  // written name instead.
  const ShiftSchedule shift = month_schedule(
      "2026-07", {6}, {{"院長", "Dr", "9:00", "18:00"}, {"TC", "TC", "9:00", "18:00"}, {"佐藤", "DH", "9:00", "18:00"}});
  // The chair is not part of this common start, unlike in the minutes messages: only the chair
  // test names it, after the colon.
  const std::string head = D + " 10:00～10:30 患者A(1) 抜歯";
  struct Case {
    std::string what;
    Json rule;
    std::string chair;
    std::string staff;
    // Null stands for a patrol without a shift list, where the role test stays silent.
    const ShiftSchedule* shift;
    std::vector<std::string> chairs;
    // Name and role findings share one category, so both land here, the name message before the
    // role message.
    std::vector<std::string> persons;
  };
  // The tests run independently: a failed chair or name test does not stop the role test. Among
  // several people one allowed name or role is enough. Only people found on the schedule add a
  // role to the message, so 佐藤・TC・鈴木 shows DH/TC, and if nobody is found nothing is reported. An
  // empty array, an empty text and null all count as no restriction.
  const std::vector<Case> cases = {
      {"a chair not allowed", {{"allowed_chairs", {"Dr1", "Dr2"}}}, "DH3", "院長", &shift,
       {head + ": [DH3] では行えません（行えるチェア: Dr1、Dr2）"}, {}},
      {"an allowed chair", {{"allowed_chairs", {"Dr1", "Dr2"}}}, "Dr2", "院長", &shift, {}, {}},
      {"staff allowed by name only: the alias does not count", {{"allowed_staff", {"院長"}}}, "Dr1", "穂鷹", &shift, {},
       {head + ": 担当「穂鷹」では行えません（行える人: 院長）"}},
      {"one allowed person among several", {{"allowed_staff", {"院長"}}}, "Dr1", "院長、TC", &shift, {}, {}},
      {"no staff named: the staff test is off", {{"allowed_staff", {"院長"}}}, "Dr1", "", &shift, {}, {}},
      {"a role not allowed", {{"allowed_roles", {"Dr"}}}, "Dr1", "TC", &shift, {},
       {head + ": 担当「TC」（TC）では行えません（行える役割: Dr）"}},
      {"roles of every matched person", {{"allowed_roles", {"Dr"}}}, "Dr1", "佐藤・TC・鈴木", &shift, {},
       {head + ": 担当「佐藤・TC・鈴木」（DH/TC）では行えません（行える役割: Dr）"}},
      {"one allowed role among several", {{"allowed_roles", {"Dr"}}}, "Dr1", "穂鷹・TC", &shift, {}, {}},
      {"nobody on the schedule", {{"allowed_roles", {"Dr"}}}, "Dr1", "鈴木", &shift, {}, {}},
      {"no shift list", {{"allowed_roles", {"Dr"}}}, "Dr1", "TC", nullptr, {}, {}},
      {"all three tests on one booking",
       {{"allowed_chairs", {"Dr1"}}, {"allowed_staff", {"院長"}}, {"allowed_roles", {"Dr"}}},
       "DH1",
       "TC",
       &shift,
       {head + ": [DH1] では行えません（行えるチェア: Dr1）"},
       {head + ": 担当「TC」では行えません（行える人: 院長）", head + ": 担当「TC」（TC）では行えません（行える役割: Dr）"}},
      {"empty lists switch their tests off",
       {{"allowed_chairs", Json::array()}, {"allowed_staff", ""}, {"allowed_roles", nullptr}},
       "DH1",
       "TC",
       &shift,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case is const, so the keyword goes into a copy. Every row gets the same one, matching
    // the booking's 抜歯, so rows differ only in their restrictions, chair, staff and shift.
    Json rule = c.rule;
    rule["keyword"] = "抜歯";
    Settings s = constraint_rules(Json::array({rule}));
    PatrolResult r = patrol(day_of(D, {{"10:00", "10:30", c.chair, "1", "患者A", c.staff, "抜歯"}}), c.shift, &s);
    EXPECT_EQ(messages_in(r, Category::kTreatmentChair), c.chairs);
    EXPECT_EQ(messages_in(r, Category::kTreatmentStaff), c.persons);
  }
}

TEST(TreatmentConstraintsTest, FirstRuleOnlyAndLevelCarried) {
  // The longer keyword's rule allows the chair; the shorter one would not,
  // but is never tried.
  Settings s = constraint_rules(Json::array({{{"keyword", "抜歯"}, {"allowed_chairs", {"Dr1"}}},
                                             {{"keyword", "抜歯相談"}, {"allowed_chairs", {"カウンセリング1"}}}}),
                                "要確認");
  // The second booking breaks the shorter rule, which proves that rule is active and that the
  // first booking's silence comes from the choice of rule.
  PatrolResult r = patrol(day_of(D, {{"10:00", "10:30", "カウンセリング1", "1", "患者A", "院長", "抜歯相談"},
                                     {"11:00", "11:30", "DH1", "2", "患者B", "院長", "抜歯"}}),
                          nullptr, &s);
  auto issues = testing::issues_in(r, Category::kTreatmentChair);
  ASSERT_EQ(issues.size(), 1u);
  // Comparing the whole Issue also covers its day and its booking reference, which is rebuilt here
  // from the same fields as the second booking.
  EXPECT_EQ(issues[0], (Issue{Severity::from_text("要確認"), Category::kTreatmentChair,
                              D + " 11:00～11:30 患者B(2) 抜歯: [DH1] では行えません（行えるチェア: Dr1）", D,
                              {booking_ref(testing::rec(D, {"11:00", "11:30", "DH1", "2", "患者B", "院長", "抜歯"}))}}));
}

}  // namespace
}  // namespace sorune
