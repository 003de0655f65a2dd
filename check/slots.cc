// Slot capacity and vacancy analysis of one day's treatment chairs: the
// occupancy of every slot of the opening hours, the capacity the staff on
// duty allow, the free slots, short isolated gaps and uneven chair use.
#include <algorithm>

#include "check/day.h"

namespace sorune::check {

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& sep, std::size_t count) {
  std::string out;
  // Stops at `count` or at the end of the parts, whichever comes first, so asking for more parts
  // than exist is fine.
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// "HH:MM～HH:MM" of the slot starting at minute t.
std::string slot_span(int t, int step) { return notation::fmt(t) + "～" + notation::fmt(t + step); }

// The occupancy of every slot of the grid, as treatment chair indices.
// A booking occupies the minutes start, start + slot_min, ... before its
// end; a slot counts it only when one of those minutes is the slot's start,
// so only slots on the booking's own step pattern are visited.
std::vector<std::vector<int>> occupancy(const Day& day, const SlotGrid& grid) {
  const int step = day.settings.slot_min;
  std::vector<std::vector<int>> occ(static_cast<std::size_t>(grid.total));
  for (const AppointmentRecord* r : day.treatment) {
    const int s = day.start(r);
    const int e = day.end(r);
    const int chair = day.cache.chair_id(r->chair());
    for (const SlotPair& p : grid.pairs) {
      // C++ keeps the sign of the dividend in %, hence the second modulo. With step 30, opening
      // 540 and start 555, the first % gives -15 and the whole gives 15, so this pair is skipped.
      // A start at 510 gives 0 and goes on.
      if (((p.open - s) % step + step) % step != 0) continue;
      // The division is exact here, as the test above left only whole steps between opening and
      // start. A booking from 600 to 645 in a pair opening at 540 begins at k = 2, fills the slots
      // at 600 and 630, and stops at 660. One that starts before opening begins at k = 0.
      for (int k = s > p.open ? (s - p.open) / step : 0; k < p.count; ++k) {
        if (p.open + k * step >= e) break;
        // One entry per booking, not per chair: two overlapping bookings on one chair put its
        // index here twice.
        occ[static_cast<std::size_t>(p.first + k)].push_back(chair);
      }
    }
  }
  return occ;
}

}  // namespace

// Walks the grid once and produces three things: the slot statistics stored for the date, one
// warning for all understaffed slots, and the free-slot lines, which are returned so that
// list_free_slots can report them later. Bookings in day.treatment must be on treatment chairs,
// because their chair ids index arrays here and any other chair has id -1.
FreeSlotLines walk_slots(Day& day) {
  const Settings& st = day.settings;
  const SlotGrid& grid = day.cache.slot_grid();
  const int step = st.slot_min;
  const std::vector<std::vector<int>> occ = occupancy(day, grid);
  const std::vector<int>& chair_ids = day.cache.treatment_chair_ids();
  const std::vector<std::vector<char>>& members = day.cache.group_members();
  const bool staffed = !day.shift_list.empty();

  FreeSlotLines lines;
  std::vector<std::string> understaffed;
  std::vector<SlotStat> stats;
  stats.reserve(static_cast<std::size_t>(grid.total));
  std::vector<char> used_flag(static_cast<std::size_t>(day.cache.chair_count()), 0);

  for (const SlotPair& p : grid.pairs) {
    for (int k = 0; k < p.count; ++k) {
      const int t = p.open + k * step;
      // The window includes its start and excludes its end. Without a lunch window both bounds are
      // -1, so no slot qualifies.
      const bool lunch = grid.lunch0 <= t && t < grid.lunch1;
      const std::vector<int>& used = occ[static_cast<std::size_t>(p.first + k)];
      const int book = static_cast<int>(used.size());

      // Without a shift list the configured maximum is the capacity, and no slot is tested for
      // understaffing.
      int cap = st.max_treatment;
      if (staffed) {
        cap = 0;
        std::vector<std::string> short_groups;
        for (std::size_t g = 0; g < st.chair_groups.size(); ++g) {
          const ChairGroup& group = st.chair_groups[g];
          const int on = day.roster().on_duty(group.role, t, t + step);
          int booked = 0;
          for (int c : used) booked += members[g][static_cast<std::size_t>(c)];
          // A group can serve no more bookings than it has chairs or people. Three chairs with two
          // on duty give 2, two chairs with three on duty also give 2, so the sum is 4; a
          // max_treatment of 3 then lowers it to 3.
          cap += std::min(static_cast<int>(group.chairs.size()), on);
          // Staff take staggered breaks over lunch, so a lunch slot is never short.
          if (!lunch && booked > on) {
            short_groups.push_back(group.role + "予約" + std::to_string(booked) + "件/出勤" + std::to_string(on) + "名");
          }
        }
        cap = std::min(st.max_treatment, cap);
        if (!short_groups.empty()) {
          understaffed.push_back("  " + slot_span(t, step) + ": " + joined(short_groups, ", ", short_groups.size()));
        }
      }

      SlotStat stat{t, book, cap, {}, lunch};
      for (int c : used) used_flag[static_cast<std::size_t>(c)] = 1;
      for (std::size_t i = 0; i < chair_ids.size(); ++i) {
        if (!used_flag[static_cast<std::size_t>(chair_ids[i])]) stat.free.push_back(st.treatment_chairs[i]);
      }
      // Clears just the flags set for this slot, so the shared array is all zero again for the
      // next one. Without this, a chair once used would look taken for the rest of the day.
      for (int c : used) used_flag[static_cast<std::size_t>(c)] = 0;

      // Names no more chairs than can still be staffed, in configured order: capacity 3 with 1
      // booking and free chairs B, C, D lists B and C. The statistics keep the full free list, and
      // stat is moved only after this line has read it.
      if (book < cap) {
        std::string line = "  " + slot_span(t, step) + ": 予約" + std::to_string(book) + "件 (埋められる枠 " +
                           std::to_string(cap) + ") 空きチェア: " +
                           joined(stat.free, ", ", static_cast<std::size_t>(cap - book));
        (lunch ? lines.lunch : lines.gaps).push_back(std::move(line));
      }
      stats.push_back(std::move(stat));
    }
  }

  day.out.stats[day.date] = std::move(stats);
  if (!understaffed.empty()) {
    day.issue(Severity::warning(), Category::kUnderstaffed,
              day.date + " 予約数が出勤数を超えている時間帯:\n" + joined(understaffed, "\n", understaffed.size()));
  }
  return lines;
}

void list_free_slots(Day& day, const FreeSlotLines& lines) {
  if (!lines.gaps.empty()) {
    day.info(InfoKind::kFreeSlots, day.date + " 空き枠（人手があるのに埋まっていない時間帯）", lines.gaps);
  }
  if (!lines.lunch.empty()) {
    day.info(InfoKind::kLunchFreeSlots,
             day.date + " 空き枠・昼休み帯" + day.settings.lunch_window_text() + "（交代休憩のため参考扱い）", lines.lunch);
  }
}

// Returns one list per entry of treatment_chairs, in that order, and an empty list for a chair
// without bookings. list_isolated_gaps and check_chair_balance use the position to look up the
// chair name, so the order and length must stay the same.
std::vector<MergedSpans> merge_chair_spans(const Day& day) {
  std::vector<MergedSpans> by_chair(static_cast<std::size_t>(day.cache.chair_count()));
  for (const AppointmentRecord* r : day.treatment) {
    by_chair[static_cast<std::size_t>(day.cache.chair_id(r->chair()))].push_back({day.start(r), day.end(r)});
  }
  for (MergedSpans& spans : by_chair) {
    // Sorting by start lets each span be compared with the last merged one alone.
    std::sort(spans.begin(), spans.end());
    MergedSpans merged;
    for (const auto& s : spans) {
      // Touching spans join as well: 540 to 570 and 570 to 600 become 540 to 600. The max keeps a
      // longer earlier end, so 570 to 600 inside 540 to 660 does not shorten it.
      if (!merged.empty() && s.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    spans = std::move(merged);
  }
  std::vector<MergedSpans> out;
  for (int id : day.cache.treatment_chair_ids()) out.push_back(by_chair[static_cast<std::size_t>(id)]);
  return out;
}

void list_isolated_gaps(Day& day, const std::vector<MergedSpans>& merged) {
  const IsolatedGap& opt = day.settings.isolated_gap;
  if (!opt.enabled) return;
  const int limit = opt.max_minutes;
  long long total = 0;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    // Looks only between neighbouring spans, so time before the first booking and after the last
    // never counts. Writing the bound as k + 1 avoids the unsigned wrap that size() - 1 would give
    // for an empty list.
    for (std::size_t k = 0; k + 1 < merged[i].size(); ++k) {
      const int from = merged[i][k].second;
      const int to = merged[i][k + 1].first;
      const int gap = to - from;
      // The limit is inclusive: with 30, a gap from 600 to 630 is listed and one from 600 to 631
      // is not.
      if (gap > 0 && gap <= limit) {
        total += gap;
        lines.push_back("  " + day.settings.treatment_chairs[i] + ": " + notation::fmt(from) + "～" +
                        notation::fmt(to) + "（" + std::to_string(gap) + "分）");
      }
    }
  }
  if (lines.empty()) return;
  day.info(InfoKind::kIsolatedGaps,
           day.date + " 飛び地の空き枠（前後が埋まっていて、短いため新しい予約が入りにくい枠・計" +
               std::to_string(total) + "分）",
           std::move(lines));
}

void check_chair_balance(Day& day, const std::vector<MergedSpans>& merged) {
  const ChairBalance& opt = day.settings.chair_balance;
  if (!opt.enabled) return;
  struct Busy {
    const std::string* chair;
    long long minutes;
  };
  std::vector<Busy> busy;  // booked chairs only, in treatment_chairs order
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (merged[i].empty()) continue;
    long long m = 0;
    // The spans are already merged, so minutes shared by overlapping bookings count once.
    for (const auto& [s, e] : merged[i]) m += e - s;
    busy.push_back({&day.settings.treatment_chairs[i], m});
  }
  // A comparison needs two booked chairs; chairs without bookings were left out above and cannot
  // be the low end.
  if (busy.size() < 2) return;
  // Among equal minutes the chair listed first is taken, for both ends.
  const Busy* hi = &busy[0];
  const Busy* lo = &busy[0];
  for (const Busy& b : busy) {
    if (b.minutes > hi->minutes) hi = &b;
    if (b.minutes < lo->minutes) lo = &b;
  }
  const long long diff = hi->minutes - lo->minutes;
  // A difference equal to the limit is reported: 300 against 120 minutes with a limit of 180
  // passes this line.
  if (diff < opt.max_diff_minutes) return;
  // Sorts a copy because hi and lo point into busy, and reordering it would change which chairs
  // they name. The stable sort keeps configured order among equal minutes.
  std::vector<Busy> ordered = busy;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Busy& a, const Busy& b) { return a.minutes > b.minutes; });
  std::vector<std::string> lines;
  for (const Busy& b : ordered) lines.push_back("  " + *b.chair + ": " + std::to_string(b.minutes) + "分");
  day.info(InfoKind::kChairBalance,
           day.date + " チェア稼働の偏り（" + *hi->chair + " " + std::to_string(hi->minutes) + "分 ⇔ " + *lo->chair +
               " " + std::to_string(lo->minutes) + "分・差" + std::to_string(diff) + "分）",
           std::move(lines));
}

}  // namespace sorune::check
