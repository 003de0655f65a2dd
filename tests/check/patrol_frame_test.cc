/*
 * Runs patrol() over a handful of bookings built in memory and pins what comes back: the issues
 * with their wording and order, the info blocks and the slot statistics. rec() builds a booking
 * and quiet() the settings; the result is then compared whole or first narrowed to one category or
 * block kind. The narrowing matters because other parts of patrol() still run and add their own
 * findings and blocks. Expected texts are compared as exact strings, so changing one character of
 * a message fails a test.
 */
#include <gtest/gtest.h>

#include "check/patrol.h"
#include "common/error.h"

namespace sorune {
namespace {

// Every booking gets the same patient number and name, so a test that needs two different patients
// on one day overwrites kPatientNo afterwards.
AppointmentRecord rec(const std::string& date, const std::string& start, const std::string& end,
                      const std::string& chair, const std::string& staff = "田中", const std::string& proc = "SC") {
  AppointmentRecord r;
  r[Field::kDate] = date;
  r[Field::kStart] = start;
  r[Field::kEnd] = end;
  r[Field::kPatientNo] = "1234";
  r[Field::kName] = "山田花子";
  r[Field::kStaff] = staff;
  r[Field::kChair] = chair;
  r[Field::kProcedure] = proc;
  return r;
}

// Settings with every optional check off, so only the frame speaks.
Settings quiet(Json changes = Json::object()) {
  // The changes are laid on last and replace whole top-level keys, so a nested object passed in
  // must be complete, and it can switch one of these three checks back on.
  Json m = DEFAULTS();
  m["shoshin_link"] = Json{{"enabled", false}};
  m["staff_double_booking"] = Json{{"enabled", false}};
  m["closed_day_booking"] = Json{{"enabled", false}};
  for (auto it = changes.begin(); it != changes.end(); ++it) m[it.key()] = it.value();
  return Settings(m);
}

std::vector<Issue> of_category(const PatrolResult& r, Category category) {
  std::vector<Issue> out;
  for (const auto& i : r.issues)
    if (i.category == category) out.push_back(i);
  return out;
}

TEST(PatrolFrameTest, NoRecordsNoResults) {
  Settings s = quiet();
  PatrolResult r = patrol({}, nullptr, &s);
  EXPECT_TRUE(r.issues.empty());
  EXPECT_TRUE(r.infos.empty());
  EXPECT_TRUE(r.stats.empty());
}

TEST(PatrolFrameTest, PerAppointmentMessagesExactly) {
  Settings s = quiet();
  // Start equals end, and the kTimeReversed error expected below shows that a booking of zero
  // length counts as reversed.
  AppointmentRecord a = rec("令和8.07.04(土)", "9:30", "9:30", "DH1", "", "");
  // The text "0" still raises the caution finding; it is not read as a number or as false.
  a[Field::kCaution] = "0";
  a.date_doubtful = true;
  AppointmentRecord b = rec("令和8.07.04(土)", "17:00", "18:00", "DH2");
  b[Field::kPatientNo] = "5678";  // another patient, so no same-day warning joins in
  PatrolResult r = patrol({a, b}, nullptr, &s);
  const std::string d = "令和8.07.04(土)";
  // Each finding carries its day and the one booking it is about.
  const std::vector<BookingRef> on_a = {booking_ref(a)}, on_b = {booking_ref(b)};
  // Findings stay in booking order and are not sorted by level: the errors for a stand among its
  // warnings, and b comes last because 18:00 is past the 17:30 closing.
  std::vector<Issue> expected = {
      {Severity::warning(), Category::kStaffMissing, d + " 9:30～9:30 山田花子(1234) [DH1] スタッフが空欄です", d, on_a},
      {Severity::warning(), Category::kProcedureMissing, d + " 9:30～9:30 山田花子(1234) [DH1] 処置名が空欄です", d, on_a},
      {Severity::error(), Category::kTimeReversed, d + " 山田花子(1234): 9:30～9:30 終了が開始より前です", d, on_a},
      {Severity::note(), Category::kCautionPatient, d + " 9:30～9:30 山田花子(1234): 要注意フラグあり", d, on_a},
      {Severity::error(), Category::kDateDoubtful,
       d + " 9:30～ 山田花子(1234) の行から時刻が巻き戻っています。PDFの日付読み取りに失敗し別の日が合算されている可能性があります。"
           "この日の判定は参考にせず、PDFを書き出し直しても同じときは、そのPDFを添えて、soruneを医院に入れた方（設定をした担当の方）にご連絡ください",
       d, on_a},
      {Severity::warning(), Category::kOutsideHours, d + " 17:00～18:00 山田花子(5678) [DH2] 診療時間(09:00～17:30)外の予約です",
       d, on_b},
  };
  EXPECT_EQ(r.issues, expected);
}

TEST(PatrolFrameTest, OpeningHoursWithBreak) {
  Settings s = quiet({{"open_hours", Json::array({Json::array({"09:00", "13:00"}), Json::array({"14:00", "18:00"})})}});
  const std::string d = "令和8.07.06";
  // A booking has to fit inside one open range. 12:30～14:30 starts and ends in open time but spans
  // the break, and 13:00～14:00 is the break itself, so both are reported; the other two touch the
  // limits exactly and pass.
  PatrolResult r = patrol({rec(d, "12:30", "14:30", "DH1"), rec(d, "13:00", "14:00", "DH2"),
                           rec(d, "14:00", "18:00", "DH3"), rec(d, "9:00", "13:00", "DH4")},
                          nullptr, &s);
  auto outside = of_category(r, Category::kOutsideHours);
  ASSERT_EQ(outside.size(), 2u);
  EXPECT_EQ(outside[0].message, d + " 12:30～14:30 山田花子(1234) [DH1] 診療時間(09:00～13:00／14:00～18:00)外の予約です");
  EXPECT_NE(outside[1].message.find("[DH2]"), std::string::npos);
}

TEST(PatrolFrameTest, DaysInTextOrderAndSpecialSlots) {
  Settings s = quiet();
  // The later day goes in first, so the block order checked below cannot come from the input
  // order.
  AppointmentRecord late = rec("令和8.07.07", "10:00", "10:30", "訪問");
  late[Field::kComplaint] = "";
  AppointmentRecord early = rec("令和8.07.06", "10:00", "10:30", "訪問", "田中", "");
  early[Field::kComplaint] = "痛み";
  AppointmentRecord counseling = rec("令和8.07.06", "11:00", "11:30", "カウンセリング1");
  counseling[Field::kPatientNo] = "5678";
  PatrolResult r = patrol({late, early, counseling}, nullptr, &s);
  std::vector<InfoBlock> special;  // the free-slot blocks of the slot walk come in between
  for (const auto& b : r.infos)
    if (b.kind == InfoKind::kSpecialSlots) special.push_back(b);
  ASSERT_EQ(special.size(), 2u);
  // A filled complaint is printed after two spaces; when it is empty, as on 令和8.07.07, the
  // procedure follows after one space instead.
  EXPECT_EQ(special[0], (InfoBlock{InfoKind::kSpecialSlots, "令和8.07.06 特殊枠", {"  10:00～10:30 [訪問] 山田花子(1234)  痛み"},
                                   "令和8.07.06"}));
  EXPECT_EQ(special[1], (InfoBlock{InfoKind::kSpecialSlots, "令和8.07.07 特殊枠", {"  10:00～10:30 [訪問] 山田花子(1234) SC"},
                                   "令和8.07.07"}));
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].category, Category::kProcedureMissing);
}

TEST(PatrolFrameTest, MonthMismatchBlockPerDay) {
  Settings s = quiet();
  ShiftSchedule shift;
  shift.month = "2026-07";
  shift.days[31] = {{"院長", "Dr", "9:00", "18:00"}};
  // 令和8 is 2026, so 07.31 matches the schedule's month, while each August day gets a block of its
  // own. The undated booking has no month to compare and gets none.
  PatrolResult r = patrol({rec("令和8.07.31", "10:00", "10:30", "DH1"), rec("令和8.08.01", "10:00", "10:30", "DH1"),
                           rec("令和8.08.03", "10:00", "10:30", "DH1"), rec("日付なし", "10:00", "10:30", "DH1")},
                          &shift, &s);
  std::vector<InfoBlock> expected = {
      {InfoKind::kMonthMismatch, "令和8.08.01 シフト表の対象月(2026-07)と予約の月が違うため出勤チェックをスキップ", {},
       "令和8.08.01"},
      {InfoKind::kMonthMismatch, "令和8.08.03 シフト表の対象月(2026-07)と予約の月が違うため出勤チェックをスキップ", {},
       "令和8.08.03"},
  };
  std::vector<InfoBlock> mismatch;
  for (const auto& b : r.infos)
    if (b.kind == InfoKind::kMonthMismatch) mismatch.push_back(b);
  EXPECT_EQ(mismatch, expected);

  // A by-date schedule, even an empty one, never gives the mismatch block.
  ShiftSchedule by_date;
  by_date.by_date.emplace();
  by_date.by_date->emplace("2026-07-01", ShiftList{});
  // The booked day is missing from the map too, and still no mismatch block may appear.
  PatrolResult r2 = patrol({rec("令和8.08.01", "10:00", "10:30", "DH1")}, &by_date, &s);
  for (const auto& b : r2.infos) EXPECT_NE(b.kind, InfoKind::kMonthMismatch) << b.title;
}

TEST(PatrolFrameTest, MalformedTimeFailsTheWholeRun) {
  Settings s = quiet();
  // One bad time throws out of patrol(), so the caller gets no partial result. The second booking
  // shows that times on the [訪問] chair are parsed as well.
  EXPECT_THROW(patrol({rec("令和8.07.06", "10:00", "", "DH1")}, nullptr, &s), ValueError);
  EXPECT_THROW(patrol({rec("令和8.07.06", "10時", "11:00", "訪問")}, nullptr, &s), ValueError);
}

}  // namespace
}  // namespace sorune
