// The watcher's texts of a moment in local time: the log's time stamp, the
// state's dates and the time stamp in the names of pages and moved files.
#pragma once

#include <chrono>
#include <string>

namespace sorune {

using TimePoint = std::chrono::system_clock::time_point;

// "YYYY-MM-DD HH:MM:SS", 24-hour clock, every field zero-padded.
std::string log_time_text(TimePoint t);

// "YYYY-MM-DD".
std::string iso_date(TimePoint t);

// "YYYYMMDD_HHMMSS".
std::string file_stamp(TimePoint t);

// The local calendar date and hour of `t`. Taken through the C library's
// time zone (platform/local_clock.h), as every text above, so that TZ and a clock set
// from outside (libfaketime) apply alike.
struct LocalDayHour {
  std::chrono::year_month_day date;
  int hour = 0;
};
LocalDayHour local_day_hour(TimePoint t);

// "YYYY-MM-DD" of a calendar date.
std::string iso_date(std::chrono::year_month_day d);

}  // namespace sorune
