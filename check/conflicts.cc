// Booking conflicts within one day: one staff member in two places, two
// patients on one chair, too little turnover on a chair, too many bookings
// at once, and one patient booked twice (a first-visit pair of a DH and a Dr
// booking excepted).
//
// The pair checks compare the bookings of one staff member, chair or patient
// of one day. Each list is sorted by start, so the inner loop stops at the
// first booking that starts after the outer one ends: the work grows with the
// number of overlapping pairs, not with the square of the group. Only the
// first pairs of a day are made into findings (FindingCap); the rest are
// counted, which is cheap, into one closing line.
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "check/day.h"
#include "check/day_limits.h"
#include "common/text.h"

namespace sorune::check {

namespace {

using Recs = std::vector<const AppointmentRecord*>;

bool same_patient(const AppointmentRecord* a, const AppointmentRecord* b) {
  return a->patient_no() == b->patient_no() && a->name() == b->name();
}

void sort_by_start(const Day& day, Recs& recs) {
  std::stable_sort(recs.begin(), recs.end(),
                   [&](const AppointmentRecord* a, const AppointmentRecord* b) { return day.start(a) < day.start(b); });
}

// Calls visit(i, j) for every overlapping pair i < j of a list sorted by start.
template <typename Start, typename End, typename Visit>
void each_overlapping_pair(std::size_t n, Start start, End end, Visit visit) {
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n && start(j) < end(i); ++j) {
      if (start(i) < end(j)) visit(i, j);
    }
  }
}

std::string span_text(const AppointmentRecord* r) { return r->start() + "～" + r->end(); }

// The chair lists of chair sharing and the buffer check: treatment bookings,
// then counseling ones, grouped by chair in order of first appearance, each
// sorted by start.
std::vector<std::pair<const std::string*, Recs>> chair_lists(const Day& day) {
  std::vector<std::pair<const std::string*, Recs>> lists;
  std::unordered_map<std::string_view, std::size_t> index;
  for (const Recs* cls : {&day.treatment, &day.counseling}) {
    for (const AppointmentRecord* r : *cls) {
      auto [it, added] = index.emplace(r->chair(), lists.size());
      if (added) lists.push_back({&r->chair(), {}});
      lists[it->second].second.push_back(r);
    }
  }
  for (auto& [chair, recs] : lists) sort_by_start(day, recs);
  return lists;
}

// The patient key: the number when it is all digits, else number:name.
std::string patient_key(const AppointmentRecord* r) {
  const std::string& no = r->patient_no();
  bool digits = !no.empty();
  bool ascii = true;
  for (unsigned char c : no) {
    if (c >= 0x80) ascii = false;
    else if (c < '0' || c > '9') digits = false;
  }
  if (digits && !ascii) {
    for (char32_t cp : text::to_u32(no)) digits = digits && text::is_digit(cp);
  }
  return digits ? no : no + ":" + r->name();
}

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

const std::vector<std::string>& chairs_of_role(const Settings& s, const std::string& role) {
  static const std::vector<std::string> kNone;
  auto it = s.chairs_by_role.find(role);
  return it == s.chairs_by_role.end() ? kNone : it->second;
}

// One patient's bookings of a day (sorted by start) merged into blocks of
// bookings that overlap or touch, each as "{start}～{end}[{chairs}]".
std::vector<std::string> visit_blocks(const Day& day, const Recs& recs) {
  std::vector<std::string> blocks;
  std::string chairs = recs[0]->chair();
  const std::string* block_start = &recs[0]->start();
  int block_end = day.end(recs[0]);
  for (std::size_t k = 1; k <= recs.size(); ++k) {
    if (k < recs.size() && day.start(recs[k]) <= block_end) {
      block_end = std::max(block_end, day.end(recs[k]));
      chairs += "/" + recs[k]->chair();
      continue;
    }
    blocks.push_back(*block_start + "～" + notation::fmt(block_end) + "[" + chairs + "]");
    if (k < recs.size()) {
      chairs = recs[k]->chair();
      block_start = &recs[k]->start();
      block_end = day.end(recs[k]);
    }
  }
  return blocks;
}

// The sweep over start and end events: each stretch of time above the limit
// is reported once, with the largest count reached inside it.
void concurrent_over(Day& day, const Recs& recs, int limit, Category category) {
  const std::string label(category_name(category));
  std::vector<std::pair<int, int>> events;
  events.reserve(recs.size() * 2);
  for (const AppointmentRecord* r : recs) {
    events.push_back({day.start(r), +1});
    events.push_back({day.end(r), -1});
  }
  // At one minute the ends come first: back-to-back bookings never count
  // as simultaneous.
  std::sort(events.begin(), events.end());
  int n = 0;
  int peak = 0;
  std::optional<int> open;
  for (const auto& [minute, step] : events) {
    n += step;
    peak = std::max(peak, n);
    if (n > limit && !open) {
      open = minute;
    } else if (n <= limit && open) {
      day.issue(Severity::error(), category,
                day.date + " " + notation::fmt(*open) + "～" + notation::fmt(minute) + ": " + label + "が上限" +
                    std::to_string(limit) + "を超えています（最大" + std::to_string(peak) + "件）");
      open.reset();
      peak = 0;
    }
  }
}

}  // namespace

void check_staff_double_booking(Day& day) {
  const StaffDoubleBooking& opt = day.settings.staff_double_booking;
  if (!opt.enabled) return;
  const std::vector<std::string>& ignore = day.cache.ignore_prefixes();

  // A booking's names under one key, as split from its staff field: a field
  // may name the same person more than once, and each naming pairs on its
  // own, so they are kept together rather than paired among themselves.
  struct Item {
    const AppointmentRecord* rec;
    std::vector<const std::string*> names;
  };
  std::map<std::string_view, std::vector<Item>> by_staff;
  for (const AppointmentRecord* r : day.all) {
    for (const std::string& name : day.cache.split_staff(r->staff())) {
      const std::string& key = day.cache.norm(name);
      if (key.empty()) continue;
      bool ignored = std::any_of(ignore.begin(), ignore.end(), [&](const std::string& p) { return key.starts_with(p); });
      if (ignored) continue;
      std::vector<Item>& items = by_staff[key];
      if (items.empty() || items.back().rec != r) items.push_back({r, {}});
      items.back().names.push_back(&name);
    }
  }

  const Severity& level = opt.level;
  FindingCap cap;
  for (auto& staff_items : by_staff) {
    std::vector<Item>& items = staff_items.second;
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return day.start(a.rec) < day.start(b.rec); });
    for (std::size_t i = 0; i < items.size(); ++i) {
      const AppointmentRecord* a = items[i].rec;
      // The later bookings this one overlaps, found once for all its names.
      std::vector<const Item*> partners;
      std::size_t per_name = 0;
      for (std::size_t j = i + 1; j < items.size() && day.start(items[j].rec) < day.end(a); ++j) {
        if (day.start(a) < day.end(items[j].rec) && !same_patient(a, items[j].rec)) {
          partners.push_back(&items[j]);
          per_name += items[j].names.size();
        }
      }
      for (std::size_t n = 0; n < items[i].names.size(); ++n) {
        if (cap.full()) {
          cap.take(per_name * (items[i].names.size() - n));
          break;
        }
        for (const Item* b : partners) {
          const std::size_t listed = cap.take(b->names.size());
          if (listed == 0) continue;
          const std::string message =
              day.date + " 担当「" + *items[i].names[n] + "」: " + span_text(a) + "[" + a->chair() + "] " + a->name() +
              "(" + a->patient_no() + ") と " + span_text(b->rec) + "[" + b->rec->chair() + "] " + b->rec->name() +
              "(" + b->rec->patient_no() + ") が重なっています（同じ人が同時に2か所）";
          for (std::size_t k = 0; k < listed; ++k) {
            // The person as compared, however the field writes the name.
            day.issue(level, Category::kStaffDoubleBooking, message, {booking_ref(*a), booking_ref(*b->rec)},
                      std::string(staff_items.first));
          }
        }
      }
    }
  }
  if (cap.more()) day.issue(level, Category::kStaffDoubleBooking, day.date + " " + more_text(cap.more()));
}

void check_chair_sharing(Day& day) {
  FindingCap cap;
  for (const auto& chair_recs : chair_lists(day)) {
    const std::string* chair = chair_recs.first;
    const Recs& recs = chair_recs.second;
    each_overlapping_pair(
        recs.size(), [&](std::size_t k) { return day.start(recs[k]); }, [&](std::size_t k) { return day.end(recs[k]); },
        [&](std::size_t i, std::size_t j) {
          const AppointmentRecord* a = recs[i];
          const AppointmentRecord* b = recs[j];
          if (same_patient(a, b) || !cap.take()) return;
          day.issue(Severity::error(), Category::kChairSharing,
                    day.date + " " + *chair + ": " + span_text(a) + " " + a->name() + "(" + a->patient_no() + "/" +
                        a->procedure() + ") と " + span_text(b) + " " + b->name() + "(" + b->patient_no() + "/" +
                        b->procedure() + ") が同じチェアで重なっています",
                    {booking_ref(*a), booking_ref(*b)});
        });
  }
  if (cap.more()) day.issue(Severity::error(), Category::kChairSharing, day.date + " " + more_text(cap.more()));
}

void check_chair_buffer(Day& day) {
  const ChairBuffer& opt = day.settings.chair_buffer;
  const int need = opt.minutes;
  if (!opt.enabled || need <= 0) return;
  const Severity& level = opt.level;

  auto lists = chair_lists(day);
  std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  for (const auto& [chair, recs] : lists) {
    for (std::size_t k = 0; k + 1 < recs.size(); ++k) {
      const AppointmentRecord* a = recs[k];
      const AppointmentRecord* b = recs[k + 1];
      const int gap = day.start(b) - day.end(a);
      if (gap < 0 || same_patient(a, b)) continue;
      if (gap < need) {
        day.issue(level, Category::kChairBuffer,
                  day.date + " " + *chair + ": " + a->name() + "(" + a->patient_no() + ") が" + a->end() + "終了 → " +
                      b->name() + "(" + b->patient_no() + ") が" + b->start() + "開始。間隔" + std::to_string(gap) +
                      "分（必要" + std::to_string(need) + "分）",
                  {booking_ref(*a), booking_ref(*b)});
      }
    }
  }
}

void check_concurrency(Day& day) {
  concurrent_over(day, day.treatment, day.settings.max_treatment, Category::kTreatmentCount);
  concurrent_over(day, day.counseling, day.settings.max_counseling, Category::kCounselingCount);
}

std::vector<std::string> check_patients(Day& day) {
  std::vector<std::string> links;
  std::vector<std::pair<std::string, Recs>> groups;
  std::unordered_map<std::string, std::size_t> index;
  for (const AppointmentRecord* r : day.all) {
    std::string key = patient_key(r);
    auto [it, added] = index.emplace(key, groups.size());
    if (added) groups.push_back({std::move(key), {}});
    groups[it->second].second.push_back(r);
  }

  const ShoshinLink& link = day.settings.shoshin_link;
  const bool linking = link.enabled;
  const std::vector<std::string>& outer_chairs = chairs_of_role(day.settings, link.outer_role);
  const std::vector<std::string>& inner_chairs = chairs_of_role(day.settings, link.inner_role);
  const std::string& keyword = link.keyword;

  FindingCap double_cap, link_cap;
  for (auto& group : groups) {
    const std::string& key = group.first;
    Recs& recs = group.second;
    if (recs.size() < 2) continue;
    sort_by_start(day, recs);
    each_overlapping_pair(
        recs.size(), [&](std::size_t k) { return day.start(recs[k]); }, [&](std::size_t k) { return day.end(recs[k]); },
        [&](std::size_t i, std::size_t j) {
          const AppointmentRecord* a = recs[i];
          const AppointmentRecord* b = recs[j];
          if (linking) {
            const bool a_outer = has(outer_chairs, a->chair());
            const AppointmentRecord* outer = a_outer ? a : b;
            const AppointmentRecord* inner = a_outer ? b : a;
            if (has(outer_chairs, outer->chair()) && has(inner_chairs, inner->chair()) &&
                day.start(outer) <= day.start(inner) && day.end(inner) <= day.end(outer) &&
                (a->procedure().find(keyword) != std::string::npos ||
                 b->procedure().find(keyword) != std::string::npos)) {
              if (!link_cap.take()) return;
              links.push_back("  " + a->name() + "(" + key + "): " + span_text(outer) + "[" + outer->chair() + "] + " +
                              span_text(inner) + "[" + inner->chair() + "]");
              return;
            }
          }
          if (!double_cap.take()) return;
          day.issue(Severity::error(), Category::kPatientDoubleBooking,
                    day.date + " " + a->name() + "(" + key + "): " + span_text(a) + "[" + a->chair() + "/" +
                        a->procedure() + "] と " + span_text(b) + "[" + b->chair() + "/" + b->procedure() + "] が重複",
                    {booking_ref(*a), booking_ref(*b)});
        });

    // Two or more blocks mean the patient comes twice that day, often a
    // booking left behind.
    const std::vector<std::string> blocks = visit_blocks(day, recs);
    if (blocks.size() >= 2) {
      std::string joined;
      for (std::size_t k = 0; k < blocks.size(); ++k) joined += (k ? " と " : "") + blocks[k];
      std::vector<BookingRef> visits;
      for (const AppointmentRecord* r : recs) visits.push_back(booking_ref(*r));
      day.issue(Severity::warning(), Category::kPatientSameDay,
                day.date + " " + recs[0]->name() + "(" + key + "): " + joined + " が離れた時間に入っています（消し忘れの可能性）",
                std::move(visits));
    }
  }
  if (double_cap.more()) {
    day.issue(Severity::error(), Category::kPatientDoubleBooking, day.date + " " + more_text(double_cap.more()));
  }
  if (link_cap.more()) links.push_back("  " + more_text(link_cap.more()));
  return links;
}

void list_first_visit_links(Day& day, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const ShoshinLink& link = day.settings.shoshin_link;
  day.info(InfoKind::kFirstVisitLinks,
           day.date + " 初診連携予約（" + link.outer_role + "枠+" + link.inner_role + "枠の重なり・正常運用）",
           lines);
}

}  // namespace sorune::check
