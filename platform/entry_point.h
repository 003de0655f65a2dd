// The programs' entry: the command line reaches every program's body as
// UTF-8 text. On Windows the arguments arrive as UTF-16 (wmain), since the
// narrow ones lose every character outside the system code page (a path
// such as C:\Users\歯科\デスクトップ\予約.csv); elsewhere they are taken as
// they come.
//
//   int run(const std::vector<std::string>& args);   // args[0]: the program
//   SORUNE_ENTRY_POINT(run)
//
// On Windows the executable links with -municode so that the runtime calls
// wmain, also in a GUI-subsystem program. Before the body runs, standard
// output and standard error are made to show UTF-8 text correctly on a
// console (see prepare_console_output).
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace sorune::platform {

// The arguments as UTF-8 texts, the program's name first.
std::vector<std::string> utf8_args(int argc, char** argv);
#if defined(_WIN32)
std::vector<std::string> utf8_args(int argc, wchar_t** argv);
#endif

}  // namespace sorune::platform

#if defined(_WIN32)
#define SORUNE_ENTRY_POINT(run)                              \
  int wmain(int argc, wchar_t** argv) {                      \
    ::sorune::platform::prepare_console_output();            \
    return run(::sorune::platform::utf8_args(argc, argv));   \
  }
#else
#define SORUNE_ENTRY_POINT(run)                              \
  int main(int argc, char** argv) {                          \
    ::sorune::platform::prepare_console_output();            \
    return run(::sorune::platform::utf8_args(argc, argv));   \
  }
#endif
