// What one check run works out once and reuses day after day: normalised
// names, split staff fields, the treatment-chair index and the slot grid.
// Days repeat the same staff, chairs and procedures, so this keeps the run
// linear without NFKC or regex work per booking.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/severity.h"
#include "settings/sorune_settings.h"

namespace sorune::check {

class RuleBook;

// One opening pair of the slot grid: slots t = open, open + slot_min, ...
// while t < close, numbered from `first` in walk order.
struct SlotPair {
  int open = 0;
  int close = 0;
  int first = 0;
  int count = 0;
};

struct SlotGrid {
  std::vector<SlotPair> pairs;
  int total = 0;          // slots of one day, all pairs
  int lunch0 = -1;        // lunch window in minutes; -1/-1 without one
  int lunch1 = -1;
};

class RunCache {
 public:
  explicit RunCache(const Settings& settings);
  ~RunCache();

  const Settings& settings;

  // norm() of the text, computed once per distinct text.
  const std::string& norm(const std::string& text);
  // split_staff() of the staff field, computed once per distinct field.
  const std::vector<std::string>& split_staff(const std::string& text);

  // Index of a treatment chair name (names listed twice share one index),
  // or -1 for any other chair.
  int chair_id(const std::string& chair) const;
  // Number of distinct treatment chair names.
  int chair_count() const { return static_cast<int>(chair_names_.size()); }
  // The index of each entry of `treatment_chairs`, in its order.
  const std::vector<int>& treatment_chair_ids() const { return treatment_ids_; }
  // For each chair group, whether each chair index belongs to it.
  const std::vector<std::vector<char>>& group_members() const { return group_members_; }

  // The slot grid of the opening hours; parsed on first use, so malformed
  // hours fail the first day that walks its slots.
  const SlotGrid& slot_grid();

  // norm() of `ignore_staff` entries, empty ones left out.
  const std::vector<std::string>& ignore_prefixes();

  // The rules of `treatment_minutes` and of `treatment_constraints`, read
  // when the check first needs them.
  RuleBook& minutes_rules();
  RuleBook& constraint_rules();

 private:
  std::unordered_map<std::string, std::string> norm_;
  std::unordered_map<std::string, std::vector<std::string>> split_;
  std::unordered_map<std::string, int> chair_ids_;
  std::vector<std::string> chair_names_;
  std::vector<int> treatment_ids_;
  std::vector<std::vector<char>> group_members_;
  std::optional<SlotGrid> grid_;
  std::optional<std::vector<std::string>> ignore_;
  std::unique_ptr<RuleBook> minutes_rules_;
  std::unique_ptr<RuleBook> constraint_rules_;
};

// The member `key` of a settings object, or null when it has none.
const Json& member(const Json& object, const char* key);

// A settings value used as text: a text as it is, a number in decimal,
// null as the empty text, anything else in its JSON form.
std::string json_text(const Json& value);

// The level of an option object's findings, its text kept exactly as the
// settings give it.
Severity option_level(const Json& option);

// The entries of a list-valued setting as texts; absent or switched off
// (false, null, "", []) gives no entries, any other non-list fails.
std::vector<std::string> json_texts(const Json& value, const std::string& what);

}  // namespace sorune::check
