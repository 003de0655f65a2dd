// sorune: the program the clinic starts. No argument: first-run setup or a
// check of the newest file in the drop folder; "--watch": the resident
// watcher; "--setup": setup with its summary. Exit code 0, or 1 after the
// failure box.
#include <string>
#include <vector>

#include "shell/run_modes.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return sorune::sorune_main(args);
}
