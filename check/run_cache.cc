/*
 * Keeps values that hold for a whole run and reads loosely typed settings JSON. The constructor
 * indexes chairs and groups; the rest is worked out on first request, so a bad value there throws
 * only once a check asks for it. Settings are held by reference and must outlive the cache.
 */
#include "check/run_cache.h"

#include "check/rule_book.h"
#include "common/error.h"
#include "model/notation.h"

namespace sorune::check {

RunCache::RunCache(const Settings& s) : settings(s) {
  for (const std::string& c : s.treatment_chairs) {
    // emplace leaves an existing name alone, so chairs A, B, A get the ids 0, 1, 0 and
    // chair_count() is 2.
    auto [it, added] = chair_ids_.emplace(c, static_cast<int>(chair_names_.size()));
    if (added) chair_names_.push_back(c);
    treatment_ids_.push_back(it->second);
  }
  for (const ChairGroup& g : s.chair_groups) {
    std::vector<char> member(chair_names_.size(), 0);
    // Each chair of a group must also be a treatment chair; at() throws std::out_of_range for any
    // other name.
    for (const std::string& c : g.chairs) member[static_cast<std::size_t>(chair_ids_.at(c))] = 1;
    group_members_.push_back(std::move(member));
  }
}

// Defined here because the unique_ptr members need the complete RuleBook type to delete it.
RunCache::~RunCache() = default;

const std::string& RunCache::norm(const std::string& text) {
  auto it = norm_.find(text);
  // Callers may hold on to the reference, as DayRoster does, since later insertions do not move
  // stored strings.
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

const SlotGrid& RunCache::slot_grid() {
  if (grid_) return *grid_;
  SlotGrid g;
  const int step = settings.slot_min;
  for (const auto& [o, c] : settings.open_hours) {
    SlotPair p{to_min(o), to_min(c), g.total, 0};
    // Rounds up, so a last partial slot counts: 540 to 770 in steps of 30 gives (230 + 29) / 30 =
    // 8 slots, the last starting at 750. A pair that closes at or before its opening keeps 0.
    if (p.close > p.open) p.count = (p.close - p.open + step - 1) / step;
    g.total += p.count;
    g.pairs.push_back(p);
  }
  if (settings.lunch_window) {
    g.lunch0 = to_min(settings.lunch_window->first);
    g.lunch1 = to_min(settings.lunch_window->second);
  }
  // Stored only once everything has parsed, so a throw above leaves no half-built grid behind.
  grid_ = std::move(g);
  return *grid_;
}

const std::vector<std::string>& RunCache::ignore_prefixes() {
  if (ignore_) return *ignore_;
  std::vector<std::string> out;
  const Json& opt = settings.staff_double_booking;
  for (const std::string& entry : json_texts(member(opt, "ignore_staff"), "staff_double_booking.ignore_staff")) {
    std::string n = sorune::norm(entry);
    // Every text starts with the empty text, so an empty prefix could not tell names apart.
    if (!n.empty()) out.push_back(std::move(n));
  }
  ignore_ = std::move(out);
  return *ignore_;
}

RuleBook& RunCache::minutes_rules() {
  if (!minutes_rules_) {
    minutes_rules_ = std::make_unique<RuleBook>(member(settings.treatment_minutes, "rules"),
                                                "treatment_minutes.rules", *this);
  }
  return *minutes_rules_;
}

RuleBook& RunCache::constraint_rules() {
  if (!constraint_rules_) {
    constraint_rules_ = std::make_unique<RuleBook>(member(settings.treatment_constraints, "rules"),
                                                   "treatment_constraints.rules", *this);
  }
  return *constraint_rules_;
}

const Json& member(const Json& object, const char* key) {
  // A static null gives absent keys something lasting to refer to, so the result never dangles in
  // that case.
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::string json_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  // The replace handler substitutes invalid UTF-8 instead of letting dump throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Severity option_level(const Json& option) { return Severity::from_text(json_text(member(option, "level"))); }

std::vector<std::string> json_texts(const Json& value, const std::string& what) {
  std::vector<std::string> out;
  if (!json::truthy(value)) return out;
  if (!value.is_array()) throw ValueError("設定「" + what + "」はリストではありません");
  for (const Json& item : value) out.push_back(json_text(item));
  return out;
}

}  // namespace sorune::check
