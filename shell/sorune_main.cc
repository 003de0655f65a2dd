// sorune: the program the clinic starts. No argument: first-run setup or a
// check of the newest file in the drop folder; "--watch": the resident
// watcher; "--setup": setup with its summary; "--help"/"-h" and
// "--version": the usage or the version, nothing else. Exit code 0, or 1
// after the failure box.
#include <string>
#include <vector>

#include "platform/entry_point.h"
#include "shell/run_modes.h"

namespace {
int run_program(const std::vector<std::string>& argv) {
  return sorune::sorune_main(std::vector<std::string>(argv.begin() + (argv.empty() ? 0 : 1), argv.end()));
}
}  // namespace

SORUNE_ENTRY_POINT(run_program)
