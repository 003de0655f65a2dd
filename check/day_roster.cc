/*
 * Answers staffing questions about one day from a duty list and a RunCache that it only refers to,
 * so both must outlive it. The constructor gathers each entry's candidate names and groups entry
 * indices by role; match and on_duty work from those. Clock texts are parsed by times when an
 * entry is first compared, and then kept.
 */
#include "check/day_roster.h"

namespace sorune::check {

DayRoster::DayRoster(const ShiftList& list, const StaffAlias& alias, RunCache& cache)
    : list_(list), cache_(cache), candidates_(list.size()), times_(list.size()) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // An alias list replaces the entry's own name (the name counts only when
    // the list holds it), exactly as match_staff reads the alias map.
    auto it = alias.find(list[i].name);
    if (it != alias.end()) {
      // Storing addresses works because the cache's unordered_map does not move its elements when
      // it grows.
      for (const std::string& n : it->second) candidates_[i].push_back(&cache.norm(n));
    } else {
      candidates_[i].push_back(&cache.norm(list[i].name));
    }
    by_role_[list[i].role].push_back(i);
  }
}

const ShiftEntry* DayRoster::match(const std::string& staff) {
  auto memo = matched_.find(staff);
  if (memo != matched_.end()) return memo->second;
  const std::string& a = cache_.norm(staff);
  const ShiftEntry* found = nullptr;
  if (!a.empty()) {
    for (std::size_t i = 0; i < list_.size() && !found; ++i) {
      for (const std::string* n : candidates_[i]) {
        if (a.find(*n) != std::string::npos || n->find(a) != std::string::npos) {
          found = &list_[i];
          break;
        }
      }
    }
  }
  // A failed search is remembered as null too, so an unknown text scans the list just once.
  matched_.emplace(staff, found);
  return found;
}

int DayRoster::on_duty(const std::string& role, int t0, int t1) {
  auto it = by_role_.find(role);
  if (it == by_role_.end()) return 0;
  int n = 0;
  for (std::size_t i : it->second) {
    const auto& [s, e] = times(list_[i]);
    // The whole span must be covered: duty 540 to 1080 counts for 1050 to 1080, but not for 1065
    // to 1095.
    if (s <= t0 && t1 <= e) ++n;
  }
  return n;
}

bool DayRoster::lists(const std::string& want) {
  for (const ShiftEntry& e : list_) {
    const std::string& have = cache_.norm(e.name);
    if (have.find(want) != std::string::npos || want.find(have) != std::string::npos) return true;
  }
  return false;
}

const std::pair<int, int>& DayRoster::times(const ShiftEntry& e) {
  // The index is a pointer difference, so `e` must be an element of list_ itself, not a copy of
  // one.
  std::size_t i = static_cast<std::size_t>(&e - list_.data());
  if (!times_[i]) times_[i].emplace(to_min(e.start), to_min(e.end));
  return *times_[i];
}

}  // namespace sorune::check
