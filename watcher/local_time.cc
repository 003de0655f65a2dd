#include "watcher/local_time.h"

#include <cstdio>
#include <ctime>

#include "platform/local_clock.h"

namespace sorune {

namespace {

// The local calendar fields of `t`; all zero in the unlikely case that the
// C library cannot convert it (a time far outside its range).
std::tm local_fields(TimePoint t) {
  return platform::local_fields(std::chrono::system_clock::to_time_t(t)).value_or(std::tm{});
}

std::string format(TimePoint t, const char* pattern) {
  std::tm tm = local_fields(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

}  // namespace

std::string log_time_text(TimePoint t) { return format(t, "%04d-%02d-%02d %02d:%02d:%02d"); }

std::string iso_date(TimePoint t) {
  std::string full = log_time_text(t);
  return full.substr(0, 10);
}

std::string file_stamp(TimePoint t) { return format(t, "%04d%02d%02d_%02d%02d%02d"); }

LocalDayHour local_day_hour(TimePoint t) {
  std::tm tm = local_fields(t);
  using namespace std::chrono;
  return {year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                         day{static_cast<unsigned>(tm.tm_mday)}},
          tm.tm_hour};
}

std::string iso_date(std::chrono::year_month_day d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace sorune
