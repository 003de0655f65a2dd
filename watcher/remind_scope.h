// Which days the morning reminder counts as open, and how far ahead it asks
// the staff to check on a given open day.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "model/record.h"

namespace sorune {

// Weekday numbers (Monday = 0) on which the clinic is closed when no shift
// schedule of the month decides: Wednesday and Sunday.
inline constexpr std::array<int, 2> CLOSED_WEEKDAYS = {2, 6};

// The scope texts of the reminder, by case.
inline constexpr std::string_view SCOPE_MONTH_START = "4か月先まで";
inline constexpr std::string_view SCOPE_WEEK_START = "1か月先まで";
inline constexpr std::string_view SCOPE_DAILY = "1週間先まで";

// What to check today: the scope text, the last day of the period and the
// page's subtitle.
struct ReminderScope {
  std::string scope;
  std::chrono::year_month_day end;
  std::string subtitle;
  bool operator==(const ReminderScope&) const = default;
};

// Whether the clinic is open on `d`. A schedule (month form) of d's own
// month decides: open exactly when its day lists someone on duty. Otherwise
// (none, another month, a schedule without a month) the weekday decides:
// open unless it is one of CLOSED_WEEKDAYS.
bool is_open_day(std::chrono::year_month_day d, const std::optional<ShiftSchedule>& shift);

// `d` plus `n` >= 0 months, the day clamped to the target month's length
// (31 January + 1 = 28 or 29 February).
std::chrono::year_month_day add_months(std::chrono::year_month_day d, int n);

// Today's scope: four months on the first open day of the month, else one
// month on the first open day of the week (weeks start on Monday), else one
// week. Today itself is not tested; it is taken to be open.
ReminderScope choose_scope(std::chrono::year_month_day today, const std::optional<ShiftSchedule>& shift);

}  // namespace sorune
