// parse_shift: reads a shift schedule PDF and shows its month and who works
// on the 4th.
//
//   parse_shift SHIFT.pdf
//
// Exit status 0 on success, 1 when reading fails, 2 for a missing argument.
#include <iostream>
#include <string>
#include <vector>

#include "import/parse_shift.h"
#include "platform/entry_point.h"
#include "shell/command_line.h"

namespace sorune {
namespace {

constexpr int kShownDay = 4;

const Command kParseShift{"parse_shift",
                          "使い方: parse_shift 勤務予定表.pdf\n"
                          "勤務予定表のPDFを読み、その月と4日に出勤する人を表示します。\n",
                          1};

int run(const std::vector<std::string>& args) {
  const ShiftSchedule shift =
      read_input({"シフト表", args[0]}, [](const std::string& path) { return parse_shift(path); });
  auto it = shift.days.find(kShownDay);
  const ShiftList none;
  const ShiftList& day = it == shift.days.end() ? none : it->second;
  std::cout << "month: " << shift.month << "\n"
            << "7/4 出勤: " << day.size() << "\n";
  for (const ShiftEntry& e : day) std::cout << "  " << e.role << " " << e.name << " " << e.start << " - " << e.end << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace sorune

namespace {
int run_program(const std::vector<std::string>& argv) { return sorune::run_command(sorune::kParseShift, argv, sorune::run); }
}  // namespace

SORUNE_ENTRY_POINT(run_program)
