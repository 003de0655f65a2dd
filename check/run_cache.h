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

#include "settings/severity.h"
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

  // The slot grid of the opening hours.
  const SlotGrid& slot_grid() const { return grid_; }

  // norm() of `ignore_staff` entries, empty ones left out.
  const std::vector<std::string>& ignore_prefixes();

  // The keywords of the rules of `treatment_minutes` and of
  // `treatment_constraints`, normalised when the check first needs them.
  RuleBook& minutes_rules();
  RuleBook& constraint_rules();

 private:
  std::unordered_map<std::string, std::string> norm_;
  std::unordered_map<std::string, std::vector<std::string>> split_;
  std::unordered_map<std::string, int> chair_ids_;
  std::vector<std::string> chair_names_;
  std::vector<int> treatment_ids_;
  std::vector<std::vector<char>> group_members_;
  SlotGrid grid_;
  std::optional<std::vector<std::string>> ignore_;
  std::unique_ptr<RuleBook> minutes_rules_;
  std::unique_ptr<RuleBook> constraint_rules_;
};

}  // namespace sorune::check
