/*
 * Charges appended markup against a section's byte budget and words the section's closing line.
 */
#include "report/page_budget.h"

namespace sorune {

bool PageBudget::add_text(std::string& out, std::string_view item) {
  if (item.size() <= left_) {
    out += item;
    left_ -= item.size();
    return true;
  }
  // The count doubles as a latch: once it is nonzero, add refuses every later item unbuilt.
  ++left_out_;
  return false;
}

std::string left_out_text(std::size_t count, std::string_view unit) {
  return "ほか " + std::to_string(count) + " " + std::string(unit) +
         "は、ページが大きくなりすぎるため載せていません。期間を短くして（たとえば1か月ずつ）書き出すと、すべて見られます。";
}

}  // namespace sorune
