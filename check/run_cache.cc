/*
 * Builds the chair index, the group membership and the slot grid in the constructor, and fills the
 * text maps, the ignore list and the two rule books on first request. Callers get references into
 * the maps, which stay valid as more texts are added because unordered_map does not move its
 * elements when it grows. Settings are held by reference and must outlive the cache.
 */
#include "check/run_cache.h"

#include "check/rule_book.h"
#include "model/notation.h"

namespace sorune::check {

RunCache::RunCache(const Settings& s) : settings(s) {
  for (const std::string& c : s.treatment_chairs) {
    // The next id is the count of distinct names so far, so chairs A, B, A give ids 0, 1, 0, with
    // only two names stored.
    auto [it, added] = chair_ids_.emplace(c, static_cast<int>(chair_names_.size()));
    if (added) chair_names_.push_back(c);
    treatment_ids_.push_back(it->second);
  }
  for (const ChairGroup& g : s.chair_groups) {
    std::vector<char> member(chair_names_.size(), 0);
    // Needs the chair loop above to have run. A group chair that is not a treatment chair makes
    // at() throw.
    for (const std::string& c : g.chairs) member[static_cast<std::size_t>(chair_ids_.at(c))] = 1;
    group_members_.push_back(std::move(member));
  }
  for (const ClockSpan& hours : s.open_hours) {
    SlotPair p{hours.from, hours.to, grid_.total, 0};
    // Rounds up, so a last slot that runs past closing still counts: 540 to 610 with 30 minute
    // slots gives (70 + 29) / 30 = 3, starting at 540, 570 and 600. A reversed or empty span keeps
    // count 0. slot_min must be above zero.
    if (p.close > p.open) p.count = (p.close - p.open + s.slot_min - 1) / s.slot_min;
    grid_.total += p.count;
    grid_.pairs.push_back(p);
  }
  if (s.lunch_window) {
    grid_.lunch0 = s.lunch_window->from;
    grid_.lunch1 = s.lunch_window->to;
  }
}

RunCache::~RunCache() = default;

const std::string& RunCache::norm(const std::string& text) {
  auto it = norm_.find(text);
  if (it == norm_.end()) it = norm_.emplace(text, sorune::norm(text)).first;
  return it->second;
}

const std::vector<std::string>& RunCache::split_staff(const std::string& text) {
  auto it = split_.find(text);
  if (it == split_.end()) it = split_.emplace(text, sorune::split_staff(text)).first;
  return it->second;
}

int RunCache::chair_id(const std::string& chair) const {
  auto it = chair_ids_.find(chair);
  return it == chair_ids_.end() ? -1 : it->second;
}

const std::vector<std::string>& RunCache::ignore_prefixes() {
  if (ignore_) return *ignore_;
  std::vector<std::string> out;
  for (const std::string& entry : settings.staff_double_booking.ignore_staff) {
    std::string n = sorune::norm(entry);
    // An empty prefix would match any name, so it is dropped.
    if (!n.empty()) out.push_back(std::move(n));
  }
  ignore_ = std::move(out);
  return *ignore_;
}

RuleBook& RunCache::minutes_rules() {
  if (!minutes_rules_) {
    std::vector<std::string> keywords;
    for (const MinutesRule& r : settings.treatment_minutes.rules) keywords.push_back(r.keyword);
    minutes_rules_ = std::make_unique<RuleBook>(keywords, *this);
  }
  return *minutes_rules_;
}

RuleBook& RunCache::constraint_rules() {
  if (!constraint_rules_) {
    std::vector<std::string> keywords;
    for (const ConstraintRule& r : settings.treatment_constraints.rules) keywords.push_back(r.keyword);
    constraint_rules_ = std::make_unique<RuleBook>(keywords, *this);
  }
  return *constraint_rules_;
}

}  // namespace sorune::check
