/*
 * Turns a JSON rule list into keyword rules and finds a procedure's rule by substring search.
 * Rules are held as pointers into the settings JSON, which must therefore stay alive and unchanged
 * while the book is used. Both lookups remember their results.
 */
#include "check/rule_book.h"

#include <algorithm>

#include "common/error.h"
#include "common/text.h"

namespace sorune::check {

RuleBook::RuleBook(const Json& rules, const std::string& what, RunCache& cache) : cache_(cache) {
  if (!rules.is_array()) throw ValueError("設定「" + what + "」はリストではありません");
  std::vector<std::pair<std::size_t, Rule>> sized;
  for (const Json& r : rules) {
    if (!r.is_object()) throw ValueError("設定「" + what + "」の項目がオブジェクトではありません");
    std::string keyword = json_text(member(r, "keyword"));
    // Ordered by the length of the keyword as written, so a longer keyword
    // such as インプラント相談 wins over インプラント whatever the file order.
    sized.push_back({text::length(keyword), Rule{&r, cache.norm(keyword)}});
  }
  // The sort is stable, so keywords of equal length keep their order in the settings.
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [len, rule] : sized) rules_.push_back(std::move(rule));
}

const Json* RuleBook::rule_for(const std::string& procedure) {
  auto memo = found_.find(procedure);
  if (memo != found_.end()) return memo->second;
  const std::string& p = cache_.norm(procedure);
  const Json* found = nullptr;
  if (!p.empty()) {
    for (const Rule& r : rules_) {
      // An empty keyword would be found in every procedure, so such a rule is passed over.
      if (!r.keyword.empty() && p.find(r.keyword) != std::string::npos) {
        found = r.object;
        break;
      }
    }
  }
  found_.emplace(procedure, found);
  return found;
}

const std::vector<std::string>& RuleBook::texts(const Json& rule, const std::string& key) {
  // The key is the rule's address, so pass the object that rule_for returned, not a copy.
  auto k = std::make_pair(&rule, key);
  auto it = texts_.find(k);
  if (it == texts_.end()) it = texts_.emplace(k, json_texts(member(rule, key.c_str()), key)).first;
  return it->second;
}

}  // namespace sorune::check
