// Which rule of a treatment option a booking's 処置名 falls under:
// normalised keywords, longest keyword first, first containing rule only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "check/run_cache.h"

namespace sorune::check {

class RuleBook {
 public:
  // `keywords` are the rules' keywords as written, in configured order.
  RuleBook(const std::vector<std::string>& keywords, RunCache& cache);

  // The index (in configured order) of the rule of the procedure, or -1
  // when none applies (an empty normalised procedure never has one).
  // Remembered per procedure text.
  int rule_for(const std::string& procedure);

 private:
  struct Rule {
    int index;
    std::string keyword;  // normalised
  };
  RunCache& cache_;
  std::vector<Rule> rules_;  // longest keyword text first
  std::unordered_map<std::string, int> found_;
};

}  // namespace sorune::check
