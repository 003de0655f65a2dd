#include "check/patrol.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "check/day.h"

namespace sorune {

namespace {

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The staff on duty for the day (step 1). Without a date or a schedule the
// list stays empty; a month-form schedule of another month says so in a block.
void select_shift_list(Day& day) {
  if (!day.shift || !day.ymd) return;
  const YearMonthDay& d = *day.ymd;
  if (day.shift->by_date) {
    std::string key = std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day);
    auto it = day.shift->by_date->find(key);
    if (it != day.shift->by_date->end()) day.shift_list = it->second;
    return;
  }
  if (day.shift->month == std::to_string(d.year) + "-" + two(d.month)) {
    auto it = day.shift->days.find(d.day);
    if (it != day.shift->days.end()) day.shift_list = it->second;
    return;
  }
  day.out.infos.push_back(
      {day.date + " シフト表の対象月(" + day.shift->month + ")と予約の月が違うため出勤チェックをスキップ", {}});
}

}  // namespace

PatrolResult patrol(const std::vector<AppointmentRecord>& recs, const ShiftSchedule* shift,
                    const Settings* settings) {
  const Settings& st = settings ? *settings : S();
  if (shift && shift->empty()) shift = nullptr;

  // Days in ascending text order of 予約日, records in input order within a day.
  std::map<std::string, std::vector<const AppointmentRecord*>> days;
  for (const AppointmentRecord& r : recs) days[r.date()].push_back(&r);

  const std::unordered_set<std::string> treatment_chairs(st.treatment_chairs.begin(), st.treatment_chairs.end());
  const std::unordered_set<std::string> counseling_rooms(st.counseling_rooms.begin(), st.counseling_rooms.end());

  PatrolResult out;
  for (const auto& [date, day_recs] : days) {
    Day day{date, reiwa_to_md(date), day_recs, {}, {}, {}, shift, {}, st, out};
    for (const AppointmentRecord* r : day_recs) {
      bool is_treatment = treatment_chairs.count(r->chair()) > 0;
      bool is_counseling = counseling_rooms.count(r->chair()) > 0;
      if (is_treatment) day.treatment.push_back(r);
      if (is_counseling) day.counseling.push_back(r);
      if (!is_treatment && !is_counseling) day.special.push_back(r);
    }

    // The steps of one day, in the order their results are reported.
    select_shift_list(day);  // 1
    // 2  closed-day booking                     (staffing checks)
    // 3  staff double booking                   (booking conflicts)
    // 4  chair sharing                          (booking conflicts)
    // 5  chair buffer                           (booking conflicts)
    // 6  concurrency limits                     (booking conflicts)
    // 7  patient double / same-day bookings     (booking conflicts)
    // 8  first-visit linked bookings block      (booking conflicts)
    // 9  staff against the shift                (staffing checks)
    // 10 required staff                         (staffing checks)
    // 11 slot walk and understaffed slots       (slot analysis, staffing checks)
    // 12 free slots outside / inside lunch      (slot analysis)
    // 13 isolated gaps                          (slot analysis)
    // 14 chair balance                          (slot analysis)
    // 15 treatment minutes                      (treatment rules)
    // 16 treatment constraints                  (treatment rules)
    check_each_appointment(day);  // 17
    list_special_slots(day);      // 18
  }
  return out;
}

}  // namespace sorune
