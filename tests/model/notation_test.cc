/*
 * Pins the text rules for appointment times, dates and staff names. Clock text becomes minutes
 * since midnight and back; dates move between the Reiwa era and the Western calendar; staff text
 * is normalised, split and matched against a day's shift list, optionally through aliases. The
 * tests are independent of each other, and the one helper builds records with just a start and an
 * end.
 */
#include "model/notation.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace sorune {
namespace {

AppointmentRecord rec(const std::string& start, const std::string& end) {
  AppointmentRecord r;
  r[Field::kStart] = start;
  r[Field::kEnd] = end;
  return r;
}

TEST(NotationTest, ClockTimes) {
  EXPECT_EQ(to_min("9:00"), 540);
  EXPECT_EQ(to_min("09:05"), 545);
  EXPECT_EQ(to_min("25:00"), 1500);
  EXPECT_EQ(to_min("１０:３０"), 630);  // full-width digits read as digits
  EXPECT_EQ(to_min(" 9 : 05 "), 545);
  for (const char* bad : {"9時00分", "", "9", "9:00:00", "a:00", ":30"}) {
    EXPECT_THROW(to_min(bad), ValueError) << bad;
  }
  EXPECT_EQ(notation::fmt(0), "00:00");
  EXPECT_EQ(notation::fmt(545), "09:05");
  EXPECT_EQ(notation::fmt(1440), "24:00");
  EXPECT_EQ(notation::fmt(1500), "25:00");
  // Hours round down and minutes stay within 0 to 59: -1 is hour -1 plus 59 minutes.
  EXPECT_EQ(notation::fmt(-1), "-1:59");
}

TEST(NotationTest, OverlapExcludesTouching) {
  EXPECT_FALSE(overlaps(rec("09:00", "09:30"), rec("09:30", "10:00")));
  EXPECT_TRUE(overlaps(rec("09:00", "09:31"), rec("09:30", "10:00")));
  // The first start lacks its leading zero. As plain text "9:30" sorts after "09:31", so comparing
  // the raw strings would miss this overlap.
  EXPECT_TRUE(overlaps(rec("9:30", "10:00"), rec("09:00", "09:31")));
}

TEST(NotationTest, ReiwaToMd) {
  EXPECT_EQ(reiwa_to_md("令和8.07.04(土)"), (YearMonthDay{2026, 7, 4}));
  EXPECT_EQ(reiwa_to_md("予約 令和８.７.４"), (YearMonthDay{2026, 7, 4}));
  // Reiwa 8 is 2018 + 8 = 2026. The day is not checked against the month, so 30 February comes
  // through.
  EXPECT_EQ(reiwa_to_md("令和8.02.30"), (YearMonthDay{2026, 2, 30}));
  EXPECT_FALSE(reiwa_to_md("令和8年7月4日"));
  EXPECT_FALSE(reiwa_to_md("2026-07-04"));
}

TEST(NotationTest, NormAndSplitStaff) {
  EXPECT_EQ(norm("Ｄｒ．\u3000院長"), "Dr院長");
  EXPECT_EQ(norm("ＴＣ"), "TC");
  EXPECT_EQ(norm("D.r ."), "Dr");
  EXPECT_TRUE(split_staff("").empty());
  EXPECT_TRUE(split_staff("\u3000").empty());
  EXPECT_EQ(split_staff("院長 / TC"), (std::vector<std::string>{"院長", "TC"}));
  // Unlike norm, splitting leaves the width of the letters alone: ＤＨ１ stays full-width.
  EXPECT_EQ(split_staff("院長、TC・ＤＨ１,a／b\u3000c"),
            (std::vector<std::string>{"院長", "TC", "ＤＨ１", "a", "b", "c"}));
}

TEST(NotationTest, MatchStaffContainmentAndAliases) {
  ShiftList day = {{"院長", "Dr", "9:00", "18:00"}, {"TC", "TC", "9:00", "18:00"}};
  // The result points into the list passed in, so it is compared by address and day must outlive
  // it.
  EXPECT_EQ(match_staff("院長代理", day, nullptr), &day[0]);  // name inside staff text
  EXPECT_EQ(match_staff("T", day, nullptr), &day[1]);         // staff text inside name
  EXPECT_EQ(match_staff("DH", day, nullptr), nullptr);
  EXPECT_EQ(match_staff("\u3000", day, nullptr), nullptr);    // normalises to empty

  StaffAlias alias = {{"院長", {"穂鷹", "院長"}}, {"TC", {"ＴＣ", "TC"}}};
  EXPECT_EQ(match_staff("穂鷹", day, &alias), &day[0]);
  EXPECT_EQ(match_staff("ＴＣ", day, &alias), &day[1]);
  // An alias list replaces the entry's own name.
  StaffAlias only_other = {{"院長", {"穂鷹"}}};
  EXPECT_EQ(match_staff("院長", day, &only_other), nullptr);
  // A candidate that normalises to the empty text matches any staff.
  StaffAlias blank = {{"院長", {" "}}};
  EXPECT_EQ(match_staff("誰か", day, &blank), &day[0]);
}

TEST(NotationTest, ToReiwa) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2026-07-17", "令和8.07.17"},  {"2026/7/17", "令和8.07.17"},  {"R8.7.17", "令和8.07.17"},
      {"Ｒ08.7.17", "令和8.07.17"},   {"令和8年7月17日", "令和8.07.17"}, {"R 8.7.17", "令和8.07.17"},
      {"２０２６年７月１７日", "令和8.07.17"}, {"2018-01-02", "令和0.01.02"}, {"2017-01-02", "令和-1.01.02"},
      {"20260717", "20260717"},        {"", ""},                      {"\u3000不明 ", "不明"},
  };
  // The era year is the Western year minus 2018, so 2018 gives 0 and 2017 gives -1. Text in no
  // accepted date form comes back with its outer blanks trimmed.
  for (const auto& c : cases) EXPECT_EQ(_to_reiwa(c.in), c.out) << c.in;
}

TEST(NotationTest, NormTimeAndSplitRange) {
  EXPECT_EQ(_norm_time("9:0"), "09:00");
  EXPECT_EQ(_norm_time("9時00分"), "09:00");
  EXPECT_EQ(_norm_time("12:30:00"), "12:30");
  // With no separator between hour and minutes, the text is returned unchanged.
  EXPECT_EQ(_norm_time("900"), "900");
  EXPECT_EQ(_norm_time(" ９：３０ "), "09:30");
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(_split_range("9:00-9:30"), (P{"09:00", "09:30"}));
  EXPECT_EQ(_split_range("9:00～9:30"), (P{"09:00", "09:30"}));
  EXPECT_EQ(_split_range("9:00—9:30"), (P{"09:00", "09:30"}));
  EXPECT_EQ(_split_range("9:00−9:30"), (P{"09:00", "09:30"}));
  EXPECT_EQ(_split_range("09:00〜09:30"), (P{"09:00", ""}));  // the wave dash is no separator
  EXPECT_EQ(_split_range(""), (P{"", ""}));
}

}  // namespace
}  // namespace sorune
