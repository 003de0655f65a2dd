#include "check/rule_book.h"

#include <algorithm>

#include "common/text.h"

namespace sorune::check {

RuleBook::RuleBook(const std::vector<std::string>& keywords, RunCache& cache) : cache_(cache) {
  std::vector<std::pair<std::size_t, Rule>> sized;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    // Ordered by the length of the keyword as written, so a longer keyword
    // such as インプラント相談 wins over インプラント whatever the file order.
    sized.push_back({text::length(keywords[i]), Rule{static_cast<int>(i), cache.norm(keywords[i])}});
  }
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [len, rule] : sized) rules_.push_back(std::move(rule));
}

int RuleBook::rule_for(const std::string& procedure) {
  auto memo = found_.find(procedure);
  if (memo != found_.end()) return memo->second;
  const std::string& p = cache_.norm(procedure);
  int found = -1;
  if (!p.empty()) {
    for (const Rule& r : rules_) {
      if (!r.keyword.empty() && p.find(r.keyword) != std::string::npos) {
        found = r.index;
        break;
      }
    }
  }
  found_.emplace(procedure, found);
  return found;
}

}  // namespace sorune::check
