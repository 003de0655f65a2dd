// What every check of one day sees: the day's records split by chair class,
// its date and shift list, the settings, and the results to append to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "import/notation.h"

namespace sorune {

struct Day {
  const std::string& date;  // the exact 予約日 text shared by the day's records
  std::optional<YearMonthDay> ymd;
  const std::vector<const AppointmentRecord*>& all;  // record order
  std::vector<const AppointmentRecord*> treatment;
  std::vector<const AppointmentRecord*> counseling;
  std::vector<const AppointmentRecord*> special;
  const ShiftSchedule* shift;  // null when no schedule was given
  ShiftList shift_list;        // staff on duty; empty without a usable schedule
  const Settings& settings;
  PatrolResult& out;

  void issue(std::string level, std::string category, std::string message) {
    out.issues.push_back({std::move(level), std::move(category), std::move(message)});
  }
};

// Steps 17 and 18 of the day: the six tests on single appointments and the
// block listing special-slot bookings.
void check_each_appointment(Day& day);
void list_special_slots(Day& day);

}  // namespace sorune
