/*
 * Compares the complete text of the report, built from records, issues, info blocks and an
 * optional schedule, with literal expectations. The records supply only the date range and the
 * count in the header, while issues and info blocks are passed in separately and printed below it.
 * Since the comparison is exact, a change to spacing, blank lines or wording has to be repeated
 * here.
 */
#include "check/text_report.h"

#include <gtest/gtest.h>

namespace sorune {
namespace {

AppointmentRecord on(const std::string& date) {
  AppointmentRecord r;
  r[Field::kDate] = date;
  return r;
}

const std::string kRule(60, '=');

TEST(TextReportTest, EmptyRun) {
  EXPECT_EQ(check::report({}, {}, {}, nullptr),
            kRule + "\nミオラ結果\n対象: —\u3000予約件数: 0件\u3000シフト表: なし\n" + kRule +
                "\n\n【問題点】エラー 0件 / 警告・注意 0件\n\n  問題は見つかりませんでした。");
}

// Errors come first, then warnings, notes and the custom level 確認, with input order kept inside a
// level. The heading counts one error and puts the other five together, the custom one included.
TEST(TextReportTest, LevelsOrderedStablyAndCounted) {
  std::vector<Issue> issues = {
      {Severity::note(), Category::kCautionPatient, "令和8.07.06 n1"},
      {Severity::from_text("確認"), Category::kStaffDoubleBooking, "令和8.07.06 custom"},
      {Severity::warning(), Category::kProcedureMissing, "令和8.07.06 w1"},
      {Severity::error(), Category::kTimeReversed, "令和8.07.07 e1"},
      {Severity::note(), Category::kStaffDoubleBooking, "令和8.07.07 n2"},
      {Severity::warning(), Category::kProcedureMissing, "令和8.07.07 w2"},
  };
  std::vector<InfoBlock> infos = {{InfoKind::kSpecialSlots, "令和8.07.06 特殊枠", {"  10:00～10:30 [訪問] A(1)"}},
                                  {InfoKind::kSpecialSlots, "令和8.07.07 特殊枠", {}}};
  // A month without any listed day is enough for the header to say シフト表: あり. A default-constructed
  // schedule, used in the last test, gives なし.
  ShiftSchedule empty_days;
  empty_days.month = "2026-07";
  // The dates arrive unsorted and one is repeated: the range still runs from the 6th to the 7th,
  // and the count is 3 records, not 2 days.
  std::string text = check::report({on("令和8.07.07"), on("令和8.07.06"), on("令和8.07.07")}, issues, infos, &empty_days);
  EXPECT_EQ(text, kRule + "\nミオラ結果\n対象: 令和8.07.06 ～ 令和8.07.07\u3000予約件数: 3件\u3000シフト表: あり\n" + kRule +
                      "\n\n【問題点】エラー 1件 / 警告・注意 5件\n\n"
                      "  [エラー][時間異常] 令和8.07.07 e1\n"
                      "  [警告][処置未設定] 令和8.07.06 w1\n"
                      "  [警告][処置未設定] 令和8.07.07 w2\n"
                      "  [注意][要注意患者] 令和8.07.06 n1\n"
                      "  [注意][担当者ダブルブッキング] 令和8.07.07 n2\n"
                      "  [確認][担当者ダブルブッキング] 令和8.07.06 custom\n"
                      "\n【令和8.07.06 特殊枠】\n  10:00～10:30 [訪問] A(1)\n\n【令和8.07.07 特殊枠】");
}

TEST(TextReportTest, OneDayHasNoRange) {
  ShiftSchedule none;
  std::string text = check::report({on("令和8.07.06")}, {}, {}, &none);
  EXPECT_NE(text.find("\n対象: 令和8.07.06\u3000予約件数: 1件\u3000シフト表: なし\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace sorune
