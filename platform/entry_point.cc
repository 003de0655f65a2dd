/*
 * Copies the narrow arguments byte for byte, with no check of their encoding.
 */
#include "platform/entry_point.h"

namespace sorune::platform {

std::vector<std::string> utf8_args(int argc, char** argv) {
  std::vector<std::string> args;
  // A null entry becomes empty text, so later arguments keep their index.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

}  // namespace sorune::platform
