// The vacancy dashboard of the result page: treatment slots as stock to be
// sold — the period's fill rate, the days with most free capacity, and one
// collapsible card per day listing the slots that still have room.
#pragma once

#include <string>
#include <string_view>

#include "check/patrol.h"
#include "model/record.h"
#include "settings/sorune_settings.h"

namespace sorune {

// The whole dashboard section; the empty text when `stats` is null or empty.
// `settings` gives the slot length of `stats` and the lunch window text;
// null means the program-wide S(). A day `shift` shows as closed has no
// capacity: its card reads 休診 and it counts in no total and no ranking;
// without a schedule (null or empty) every day is open.
std::string _dashboard(const DayStats* stats, const Settings* settings = nullptr,
                       const ShiftSchedule* shift = nullptr);

// The dashboard's rules of the result page's style sheet.
extern const std::string_view DASHBOARD_CSS;

// The parts of the dashboard, reachable for tests.
namespace internal {

// Slot-unit sums of one day: outside the lunch window, then inside it.
// A slot's bookings count no further than its capacity.
struct DaySummary {
  long long cap = 0;
  long long book = 0;
  long long lunch_cap = 0;
  long long lunch_book = 0;
  bool operator==(const DaySummary&) const = default;
};

DaySummary _day_summary(const std::vector<SlotStat>& slots);

// "good" from FILL_GOOD percent, "mid" from FILL_MID, else "bad"; the
// unrounded rate decides.
std::string _fill_cls(double pct);

// The markup of one slot of `slot_min` minutes: time span, booked and free
// dots, count, and the bookable free chairs.
std::string _slot_row(const SlotStat& s, int slot_min);

}  // namespace internal

}  // namespace sorune
