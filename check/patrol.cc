#include "check/patrol.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "check/day.h"
#include "check/day_limits.h"
#include "check/schedule_day.h"

namespace sorune {

namespace check {
namespace {

// The staff on duty for the day (step 1). Without a date or a schedule the
// list stays empty; a month-form schedule of another month says so in a block.
void select_shift_list(Day& day) {
  if (!day.shift || !day.ymd) return;
  if (const ShiftList* list = duty_list(*day.shift, *day.ymd)) {
    day.shift_list = *list;
    return;
  }
  if (day.shift->by_date || day.shift->month == year_month_text(*day.ymd)) return;
  day.info(InfoKind::kMonthMismatch,
           day.date + " シフト表の対象月(" + day.shift->month + ")と予約の月が違うため出勤チェックをスキップ", {});
}

// The steps of one day, in the order their results are reported.
void run_day(Day& day) {
  select_shift_list(day);                                      // 1
  check_closed_day(day);                                       // 2
  check_staff_double_booking(day);                             // 3
  check_chair_sharing(day);                                    // 4
  check_chair_buffer(day);                                     // 5
  check_concurrency(day);                                      // 6
  const std::vector<std::string> links = check_patients(day);  // 7
  list_first_visit_links(day, links);                          // 8
  check_staff_on_shift(day);                                   // 9
  check_required_staff(day);                                   // 10
  const FreeSlotLines free_slots = walk_slots(day);            // 11
  list_free_slots(day, free_slots);                            // 12
  const std::vector<MergedSpans> merged = merge_chair_spans(day);
  list_isolated_gaps(day, merged);                             // 13
  check_chair_balance(day, merged);                            // 14
  check_treatment_minutes(day);                                // 15
  check_treatment_constraints(day);                            // 16
  check_each_appointment(day);                                 // 17
  list_special_slots(day);                                     // 18
}

}  // namespace
}  // namespace check

std::vector<const Issue*> sorted_by_level(const std::vector<Issue>& issues) {
  std::vector<const Issue*> out;
  out.reserve(issues.size());
  for (const Issue& i : issues) out.push_back(&i);
  std::stable_sort(out.begin(), out.end(),
                   [](const Issue* a, const Issue* b) { return level_rank(a->level) < level_rank(b->level); });
  return out;
}

PatrolResult patrol(const std::vector<AppointmentRecord>& recs, const ShiftSchedule* shift,
                    const Settings* settings) {
  const Settings& st = settings ? *settings : S();
  if (shift && shift->empty()) shift = nullptr;

  // Days in ascending text order of 予約日, records in input order within a day.
  std::map<std::string, std::vector<const AppointmentRecord*>> days;
  for (const AppointmentRecord& r : recs) days[r.date()].push_back(&r);

  const std::unordered_set<std::string> treatment_chairs(st.treatment_chairs.begin(), st.treatment_chairs.end());
  const std::unordered_set<std::string> counseling_rooms(st.counseling_rooms.begin(), st.counseling_rooms.end());

  // Every time is read once here; any malformed one fails the run before a
  // result is made, as it would in the first check that reads it.
  std::vector<check::Span> spans;
  spans.reserve(recs.size());
  for (const AppointmentRecord& r : recs) spans.push_back({to_min(r.start()), to_min(r.end())});
  // A day no clinic can have fails the run before any of it is checked.
  for (const auto& [date, day_recs] : days) check::check_day_size(date, day_recs.size());

  check::RunCache cache(st);
  PatrolResult out;
  for (const auto& [date, day_recs] : days) {
    check::Day day{date, reiwa_to_md(date), day_recs, {}, {}, {}, shift, {}, st, out,
            cache, recs.data(), spans.data()};
    for (const AppointmentRecord* r : day_recs) {
      bool is_treatment = treatment_chairs.count(r->chair()) > 0;
      bool is_counseling = counseling_rooms.count(r->chair()) > 0;
      if (is_treatment) day.treatment.push_back(r);
      if (is_counseling) day.counseling.push_back(r);
      if (!is_treatment && !is_counseling) day.special.push_back(r);
    }
    check::run_day(day);
  }
  return out;
}

}  // namespace sorune
