#include <cstdio>

#include "platform/console.h"

namespace sorune::platform {

void write_console(std::string_view text) {
  // A program without a console has no standard output: the write fails
  // and is ignored.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

}  // namespace sorune::platform
