// parse_shift: reads a shift schedule PDF and shows its month and who works
// on the 4th.
//
//   parse_shift SHIFT.pdf
//
// Exit status 0 on success, 1 when reading fails, 2 for a missing argument.
#include <iostream>
#include <string>

#include "common/error.h"
#include "import/parse_shift.h"

namespace sorune {
namespace {

constexpr int kShownDay = 4;

int run(const std::string& path) {
  const ShiftSchedule shift = parse_shift(path);
  auto it = shift.days.find(kShownDay);
  const ShiftList none;
  const ShiftList& day = it == shift.days.end() ? none : it->second;
  std::cout << "month: " << shift.month << "\n"
            << "7/4 出勤: " << day.size() << "\n";
  for (const ShiftEntry& e : day) std::cout << "  " << e.role << " " << e.name << " " << e.start << " - " << e.end << "\n";
  return 0;
}

}  // namespace
}  // namespace sorune

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "使い方: parse_shift 勤務予定表.pdf\n";
    return 2;
  }
  try {
    return sorune::run(argv[1]);
  } catch (...) {
    std::cerr << sorune::failure_trace_current();
    return 1;
  }
}
