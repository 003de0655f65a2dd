// Staffing checks against the shift schedule: bookings on a closed day,
// staff off or outside their hours, and required staff missing on their
// weekday. (Understaffed slots are found in the slot walk.)
#include <chrono>
#include <cstdio>
#include <string_view>

#include "check/day.h"
#include "check/schedule_day.h"
#include "common/error.h"

namespace sorune::check {

namespace {

// Monday 0 to Sunday 6; a date that does not exist fails the run.
int weekday_of(const YearMonthDay& d, const std::string& text) {
  using namespace std::chrono;
  const bool in_range = d.year > 0 && d.year < 30000 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
  const year_month_day ymd{year{in_range ? d.year : 1}, month{in_range ? static_cast<unsigned>(d.month) : 1u},
                           day{in_range ? static_cast<unsigned>(d.day) : 1u}};
  if (!in_range || !ymd.ok()) throw ValueError("存在しない日付です: " + text);
  return static_cast<int>(weekday{sys_days{ymd}}.iso_encoding()) - 1;
}

}  // namespace

void check_closed_day(Day& day) {
  const ClosedDayBooking& opt = day.settings.closed_day_booking;
  if (!opt.enabled || !day.ymd || !is_closed_day(day.shift, *day.ymd)) return;
  std::vector<BookingRef> bookings;
  for (const AppointmentRecord* r : day.all) bookings.push_back(booking_ref(*r));
  day.issue(opt.level, Category::kClosedDayBooking,
            day.date + ": この日は出勤者がいません（休診日）が、予約が" + std::to_string(day.all.size()) + "件入っています",
            std::move(bookings));
}

void check_staff_on_shift(Day& day) {
  if (day.shift_list.empty()) return;
  DayRoster& roster = day.roster();
  for (const AppointmentRecord* r : day.all) {
    if (r->staff().empty()) continue;
    // The whole field is matched as one text, so with several persons the
    // first listed entry that fits is the one whose hours count.
    const ShiftEntry* entry = roster.match(r->staff());
    auto head = [&] {
      return day.date + " " + r->start() + "～" + r->end() + " " + r->name() + "(" + r->patient_no() + ") [" +
             r->chair() + "] 担当「" + r->staff() + "」";
    };
    if (!entry) {
      day.issue(Severity::error(), Category::kStaffOff, head() + "はこの日のシフトにいません（休みまたは名前不一致）",
                {booking_ref(*r)});
    } else if (!(roster.start(*entry) <= day.start(r) && day.end(r) <= roster.end(*entry))) {
      day.issue(Severity::error(), Category::kStaffOffHours, head() + "の勤務は" + entry->start + "～" + entry->end + "です",
                {booking_ref(*r)});
    }
  }
}

void check_required_staff(Day& day) {
  const std::vector<RequiredStaff>& required = day.settings.required_staff;
  if (day.shift_list.empty() || required.empty() || !day.ymd) return;
  const int weekday = weekday_of(*day.ymd, day.date);
  DayRoster& roster = day.roster();
  for (const RequiredStaff& entry : required) {
    // A missing weekday (-1) never matches.
    if (entry.name.empty() || entry.weekday_number != weekday) continue;
    if (roster.lists(day.cache.norm(entry.name))) continue;
    const std::string& letter = entry.weekday;
    day.issue(Severity::error(), Category::kRequiredStaffAbsent,
              day.date + "（" + letter + "曜）: " + entry.name + entry.role + " が出勤予定に入っていません（" + letter +
                  "曜は出勤必須の設定です）");
  }
}

}  // namespace sorune::check
