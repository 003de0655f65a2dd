// What every check of one day sees: the day's records split by chair class,
// its date and shift list, the settings, and the results to append to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/day_roster.h"
#include "check/patrol.h"
#include "check/run_cache.h"
#include "model/notation.h"

namespace sorune::check {

// A booking's times in minutes, read once per run.
struct Span {
  int start = 0;
  int end = 0;
};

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
  RunCache& cache;
  const AppointmentRecord* base;  // the run's first record; spans are indexed from it
  const Span* spans;
  std::optional<DayRoster> roster_{};

  const Span& span(const AppointmentRecord* r) const { return spans[r - base]; }
  int start(const AppointmentRecord* r) const { return span(r).start; }
  int end(const AppointmentRecord* r) const { return span(r).end; }

  // The shift list prepared for matching; built on first use.
  DayRoster& roster() {
    if (!roster_) roster_.emplace(shift_list, settings.staff_alias, cache);
    return *roster_;
  }

  // A finding of this day about `bookings` (see Issue).
  void issue(Severity level, Category category, std::string message, std::vector<BookingRef> bookings = {},
             std::string detail = "") {
    out.issues.push_back({std::move(level), category, std::move(message), date, std::move(bookings), std::move(detail)});
  }
  void info(InfoKind kind, std::string title, std::vector<std::string> lines) {
    out.infos.push_back({kind, std::move(title), std::move(lines), date});
  }
};

// The checks of one day, by their step in the day (see patrol.cc). Each
// appends to the day's results; the steps that feed a later one return what
// it needs.

// 2: bookings on a day the schedule shows as closed.
void check_closed_day(Day& day);
// 3: one staff member on two overlapping bookings of different patients.
void check_staff_double_booking(Day& day);
// 4: two patients overlapping on one chair.
void check_chair_sharing(Day& day);
// 5: too little turnover time between patients on one chair.
void check_chair_buffer(Day& day);
// 6: more simultaneous treatment, then counseling bookings than allowed.
void check_concurrency(Day& day);
// 7: one patient booked twice at once, or at separate times of the day;
// returns the lines of the first-visit links found instead of errors.
std::vector<std::string> check_patients(Day& day);
// 8: the block of first-visit links.
void list_first_visit_links(Day& day, const std::vector<std::string>& lines);
// 9: staff off that day or booked outside their duty.
void check_staff_on_shift(Day& day);
// 10: a person required on the date's weekday missing from the list.
void check_required_staff(Day& day);

// The free-slot lines the slot walk collects for step 12.
struct FreeSlotLines {
  std::vector<std::string> gaps;
  std::vector<std::string> lunch;
};
// 11: the day's SlotStat list, its understaffed slots, and its free slots.
FreeSlotLines walk_slots(Day& day);
// 12: the free-slot blocks, outside then inside the lunch window.
void list_free_slots(Day& day, const FreeSlotLines& lines);

// Busy periods of one treatment chair, (start, end) in minutes.
using MergedSpans = std::vector<std::pair<int, int>>;
// The merged spans of every entry of `treatment_chairs`, in its order.
std::vector<MergedSpans> merge_chair_spans(const Day& day);
// 13: short gaps between a chair's busy periods.
void list_isolated_gaps(Day& day, const std::vector<MergedSpans>& merged);
// 14: the busiest and the idlest booked chair too far apart.
void check_chair_balance(Day& day, const std::vector<MergedSpans>& merged);

// 15: booked length against the procedure's standard minutes.
void check_treatment_minutes(Day& day);
// 16: procedure booked on a chair, staff member or role it does not allow.
void check_treatment_constraints(Day& day);

// Steps 17 and 18 of the day: the six tests on single appointments and the
// block listing special-slot bookings.
void check_each_appointment(Day& day);
void list_special_slots(Day& day);

}  // namespace sorune::check
