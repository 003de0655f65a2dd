/*
 * Looks a date up by ISO key or by day number within one month. duty_list returns null for an
 * absent day and an empty one alike; is_closed_day needs covers to tell these from a date outside
 * the schedule.
 */
#include "check/schedule_day.h"

namespace sorune::check {

const ShiftList* duty_list(const ShiftSchedule& shift, const YearMonthDay& d) {
  const ShiftList* list = nullptr;
  if (shift.by_date) {
    auto it = shift.by_date->find(iso_date_text(d));
    if (it != shift.by_date->end()) list = &it->second;
  } else if (shift.month == year_month_text(d)) {
    auto it = shift.days.find(d.day);
    if (it != shift.days.end()) list = &it->second;
  }
  return list && !list->empty() ? list : nullptr;
}

bool covers(const ShiftSchedule& shift, const YearMonthDay& d) {
  if (shift.by_date && !shift.by_date->empty()) {
    const std::string key = iso_date_text(d);
    // Zero-padded keys sort as dates do, so comparing texts is enough.
    return shift.by_date->begin()->first <= key && key <= shift.by_date->rbegin()->first;
  }
  return shift.month == year_month_text(d);
}

bool is_closed_day(const ShiftSchedule* shift, const YearMonthDay& d) {
  if (!shift || shift->empty()) return false;
  return covers(*shift, d) && !duty_list(*shift, d);
}

}  // namespace sorune::check
