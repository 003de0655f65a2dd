// The procedure rules of a treatment option, and which rule a booking's
// 処置名 falls under: normalised keywords, longest keyword first, first
// containing rule only.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/run_cache.h"

namespace sorune::check {

class RuleBook {
 public:
  // `rules` is the option's rule list; `what` names it in failures.
  RuleBook(const Json& rules, const std::string& what, RunCache& cache);

  // The rule object of the procedure, or null when none applies (an empty
  // normalised procedure never has one). Remembered per procedure text.
  const Json* rule_for(const std::string& procedure);

  // The list field `key` of one of the rules as texts (see json_texts),
  // read once per rule.
  const std::vector<std::string>& texts(const Json& rule, const std::string& key);

 private:
  struct Rule {
    const Json* object;
    std::string keyword;  // normalised
  };
  RunCache& cache_;
  std::vector<Rule> rules_;  // longest keyword text first
  std::unordered_map<std::string, const Json*> found_;
  std::map<std::pair<const Json*, std::string>, std::vector<std::string>> texts_;
};

}  // namespace sorune::check
