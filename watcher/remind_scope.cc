/*
 * Picks how far ahead today's check reaches by looking backwards: it walks the days from the first
 * of the month, then from Monday, up to yesterday, and takes the longest scope whose walk met no
 * open day. Both walks ask is_open_day, so a month's shift schedule outranks the fixed closing
 * weekdays. Nothing here reads a clock or keeps state; the caller passes in the date and the
 * schedule.
 */
#include "watcher/remind_scope.h"

#include <algorithm>
#include <cstdio>

namespace sorune {

namespace {

using namespace std::chrono;

// Monday = 0 ... Sunday = 6.
int weekday_number(year_month_day d) { return static_cast<int>(weekday{sys_days{d}}.iso_encoding()) - 1; }

// "2026-07": compared as text with the schedule's month, so the zero padding matters.
std::string year_month_text(year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()));
  return buf;
}

// `m` must be 1 to 12, as it indexes the table. 2028 gives 29 for February, 2100 gives 28.
int month_length(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// No open day from `start` up to the day before `today` (an empty range
// when `start` is today).
bool first_open_since(sys_days start, sys_days today, const std::optional<ShiftSchedule>& shift) {
  for (sys_days d = start; d < today; d += days{1}) {
    if (is_open_day(year_month_day{d}, shift)) return false;
  }
  return true;
}

}  // namespace

bool is_open_day(year_month_day d, const std::optional<ShiftSchedule>& shift) {
  if (shift && !shift->month.empty() && shift->month == year_month_text(d)) {
    auto it = shift->days.find(static_cast<int>(static_cast<unsigned>(d.day())));
    return it != shift->days.end() && !it->second.empty();
  }
  const int wd = weekday_number(d);
  return std::find(CLOSED_WEEKDAYS.begin(), CLOSED_WEEKDAYS.end(), wd) == CLOSED_WEEKDAYS.end();
}

year_month_day add_months(year_month_day d, int n) {
  // Counting from zero keeps December in its own year: 31 October 2026 + 4 gives m = 14, so year
  // 2027, month 2, day 28.
  const int m = static_cast<int>(static_cast<unsigned>(d.month())) + n;
  const int y = static_cast<int>(d.year()) + (m - 1) / 12;
  const int target_month = (m - 1) % 12 + 1;
  const int target_day = std::min(static_cast<int>(static_cast<unsigned>(d.day())), month_length(y, target_month));
  return year_month_day{year{y}, month{static_cast<unsigned>(target_month)}, day{static_cast<unsigned>(target_day)}};
}

ReminderScope choose_scope(year_month_day today, const std::optional<ShiftSchedule>& shift) {
  const sys_days t{today};
  const sys_days first_of_month{today.year() / today.month() / day{1}};
  if (first_open_since(first_of_month, t, shift)) {
    return {std::string(SCOPE_MONTH_START), add_months(today, 4), "毎月・月初の特別チェックの日"};
  }
  // Monday may lie in the previous month, whose days this month's schedule does not decide.
  const sys_days monday = t - days{weekday_number(today)};
  if (first_open_since(monday, t, shift)) {
    return {std::string(SCOPE_WEEK_START), add_months(today, 1), "毎週・週初めのチェックの日"};
  }
  return {std::string(SCOPE_DAILY), year_month_day{t + days{7}}, "まいにちのチェック"};
}

}  // namespace sorune
