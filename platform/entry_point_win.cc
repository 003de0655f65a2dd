/*
 * Converts the wide arguments one by one through from_wide, keeping their order and count.
 */
#include "platform/entry_point.h"

#include "platform/wide_text.h"

namespace sorune::platform {

std::vector<std::string> utf8_args(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(from_wide(argv[i] != nullptr ? argv[i] : L""));
  return args;
}

}  // namespace sorune::platform
