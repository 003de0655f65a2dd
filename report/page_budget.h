// How much of the result page one long section may take. A four-month export
// of a busy clinic gives about 5 MB of cards and 1 MB of days; a page many
// times that no longer opens in a browser, so past its budget a section
// leaves the rest out and says in one line how many it left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace sorune {

// Budgets of the page's long sections, in bytes of markup.
inline constexpr std::size_t CARD_BUDGET_BYTES = 12u << 20;  // finding cards
inline constexpr std::size_t DAY_BUDGET_BYTES = 4u << 20;    // day cards of the dashboard
inline constexpr std::size_t INFO_BUDGET_BYTES = 2u << 20;   // information blocks

// Appends the items of one section in order until the next would pass the
// budget; from then on every item is only counted, so what the page shows
// is always a whole beginning of the section.
class PageBudget {
 public:
  explicit PageBudget(std::size_t bytes) : left_(bytes) {}

  // Appends the item `make()` builds to `out` when it fits and nothing was
  // left out before; returns whether it did. Once the budget is spent the
  // item is not even built, only counted.
  template <typename Make>
  bool add(std::string& out, Make&& make) {
    if (left_out_ > 0) {
      ++left_out_;
      return false;
    }
    return add_text(out, std::forward<Make>(make)());
  }

  // The items left out so far.
  std::size_t left_out() const { return left_out_; }

 private:
  bool add_text(std::string& out, std::string_view item);

  std::size_t left_ = 0;
  std::size_t left_out_ = 0;
};

// The closing line of a section that left `count` items out, each item
// called `unit` in its counter word ("件の指摘", "日分"): says that they are
// not shown and how to see them all. Plain text, to be escaped by the caller.
std::string left_out_text(std::size_t count, std::string_view unit);

}  // namespace sorune
