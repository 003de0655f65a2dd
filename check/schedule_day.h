// What a shift schedule says about one date: who is on duty, whether the
// schedule covers the date at all, and so whether the date is a closed day.
// The staffing checks and the vacancy dashboard both ask, and must agree.
#pragma once

#include "model/notation.h"
#include "model/record.h"

namespace sorune::check {

// The entries on duty on `d`, or null: a date the schedule lists nobody on,
// or a month-form schedule of another month.
const ShiftList* duty_list(const ShiftSchedule& shift, const YearMonthDay& d);

// Whether the schedule speaks for `d`: between its first and last dated day
// (text order of the YYYY-MM-DD keys), or, with no dated days, in its month.
bool covers(const ShiftSchedule& shift, const YearMonthDay& d);

// A closed day: the schedule covers `d` and lists nobody on duty. False
// without a schedule (null or empty) and for a date it does not cover.
bool is_closed_day(const ShiftSchedule* shift, const YearMonthDay& d);

}  // namespace sorune::check
