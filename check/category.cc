#include "check/category.h"

#include <ostream>

namespace sorune {

// Row i must describe the category of value i, or names and pictograms
// would be swapped silently.
static_assert([] {
  for (std::size_t i = 0; i < CATEGORIES.size(); ++i) {
    if (static_cast<std::size_t>(CATEGORIES[i].category) != i) return false;
  }
  return true;
}());
static_assert(CATEGORIES.size() == static_cast<std::size_t>(Category::kDateDoubtful) + 1);

std::ostream& operator<<(std::ostream& os, Category c) { return os << category_name(c); }

}  // namespace sorune
