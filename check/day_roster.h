// The staff on duty on one day, prepared for the questions the checks ask
// many times a day: who a staff text names (match_staff), who of a role is
// on duty for a span, whether a required person is listed.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/run_cache.h"
#include "model/notation.h"

namespace sorune::check {

class DayRoster {
 public:
  DayRoster(const ShiftList& list, const StaffAlias& alias, RunCache& cache);

  // Same answer as match_staff(staff, list, &alias), remembered per text.
  const ShiftEntry* match(const std::string& staff);

  // Number of entries of `role` (exact) whose duty covers [t0, t1]:
  // to_min(start) <= t0 and t1 <= to_min(end).
  int on_duty(const std::string& role, int t0, int t1);

  // Duty span of an entry of the list, in minutes; a malformed time fails
  // here, when the entry is first compared.
  int start(const ShiftEntry& e) { return times(e).first; }
  int end(const ShiftEntry& e) { return times(e).second; }

  // Whether some entry's normalised name contains `want` or is contained in
  // it (aliases play no part).
  bool lists(const std::string& want);

 private:
  const std::pair<int, int>& times(const ShiftEntry& e);

  const ShiftList& list_;
  RunCache& cache_;
  std::vector<std::vector<const std::string*>> candidates_;  // normalised names per entry
  std::vector<std::optional<std::pair<int, int>>> times_;
  std::unordered_map<std::string, const ShiftEntry*> matched_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_role_;
};

}  // namespace sorune::check
