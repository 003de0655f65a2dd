// The local calendar fields of a moment, through the C library's time zone,
// so that TZ and a clock set from outside (libfaketime) apply alike to every
// text of local time. Thread-safe (no shared static buffer). One
// implementation per platform (local_clock_posix.cc, local_clock_win.cc).
#pragma once

#include <ctime>
#include <optional>

namespace sorune::platform {

// The local year, month, day, hour, minute and second of `t` (std::tm's
// fields as the C library gives them); absent when the C library cannot
// convert it (a time far outside its range).
std::optional<std::tm> local_fields(std::time_t t);

}  // namespace sorune::platform
