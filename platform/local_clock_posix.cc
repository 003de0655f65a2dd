/*
 * Runs localtime_r on a stack-local tm and turns its null into nullopt.
 */
#include "platform/local_clock.h"

namespace sorune::platform {

std::optional<std::tm> local_fields(std::time_t t) {
  std::tm out{};
  if (localtime_r(&t, &out) == nullptr) return std::nullopt;
  return out;
}

}  // namespace sorune::platform
