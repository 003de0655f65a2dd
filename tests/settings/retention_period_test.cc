#include "settings/retention_period.h"

#include <gtest/gtest.h>

#include <string>

namespace sorune {
namespace {

using namespace std::chrono;

// The first day kept, across month, year and leap-day boundaries, and 0
// keeping everything.
TEST(RetentionPeriodTest, FirstKeptDay) {
  struct Case {
    year_month_day today;
    int keep_days;
    std::optional<year_month_day> first;
  } cases[] = {
      {2026y / July / 1d, 90, 2026y / April / 2d},
      {2026y / July / 1d, 1, 2026y / June / 30d},
      {2026y / January / 10d, 30, 2025y / December / 11d},
      {2028y / March / 30d, 30, 2028y / February / 29d},
      {2027y / March / 30d, 30, 2027y / February / 28d},
      {2026y / July / 1d, 3650, 2016y / July / 3d},
      {2026y / July / 1d, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.today.year())) + "/" + std::to_string(unsigned(c.today.month())) +
                 "/" + std::to_string(unsigned(c.today.day())) + " keep " + std::to_string(c.keep_days));
    EXPECT_EQ(first_kept_day(c.today, c.keep_days), c.first);
  }
}

// A day is kept from the first kept day on, never before it; with 0 every
// day is kept, however old.
TEST(RetentionPeriodTest, KeptOnTheBoundary) {
  const year_month_day today = 2026y / July / 1d;
  struct Case {
    year_month_day day;
    int keep_days;
    bool kept;
  } cases[] = {
      {2026y / April / 2d, 90, true},  {2026y / April / 1d, 90, false}, {2026y / July / 1d, 90, true},
      {2026y / June / 30d, 1, true},   {2026y / June / 29d, 1, false},  {2000y / January / 1d, 0, true},
      {2026y / July / 2d, 90, true},  // a day ahead (a clock set back) stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(unsigned(c.day.month())) + "/" + std::to_string(unsigned(c.day.day())) + " keep " +
                 std::to_string(c.keep_days));
    EXPECT_EQ(is_kept(c.day, today, c.keep_days), c.kept);
  }
}

}  // namespace
}  // namespace sorune
