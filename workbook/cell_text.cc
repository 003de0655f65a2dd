/*
 * Turns the plain numbers and date serials of workbook cells into text. A serial passes through
 * serial_date_time, which splits it into whole days and milliseconds and lets civil_from_days
 * build the calendar date, and date_time_text then prints the result. The functions share no
 * state, and a value that is no date comes back as absent or as "#VALUE!", not as an exception.
 */
#include "workbook/cell_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sorune::workbook {
namespace {

constexpr long long kMsPerDay = 86400000;

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Days since 1970-01-01 -> civil date (proleptic Gregorian), after
// H. Hinnant's days-to-civil algorithm.
void civil_from_days(long long z, int& y, int& m, int& d) {
  // Counts from 0000-03-01, so that a leap day falls at the end of a counted year. Day 0 becomes
  // 719468, which is era 4, year 369 of the era, day 306 of that year, and comes out as
  // 1970-01-01.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[400];
  std::to_chars_result r;
  if (value == std::floor(value)) {
    if (value == 0) return "0";  // also -0.0
    // A double has at most 309 integer digits, which the 400-byte buffer holds, so the error code
    // is not looked at.
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
  } else if (std::fabs(value) >= 1e-4) {
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  }
  return std::string(buf, r.ptr);
}

std::string time_text(int hour, int minute) { return two(hour) + ":" + two(minute); }

std::string date_time_text(const CellDateTime& dt) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", dt.year);
  std::string text = std::string(year) + "/" + two(dt.month) + "/" + two(dt.day) + " " + time_text(dt.hour, dt.minute);
  constexpr std::string_view kMidnight = " 00:00";
  // Works on the printed text, so 00:00:30 counts as midnight too and leaves only the date.
  if (text.ends_with(kMidnight)) text.resize(text.size() - kMidnight.size());
  return text;
}

std::string duration_text(long long milliseconds) {
  std::string sign = milliseconds < 0 ? "-" : "";
  long long minutes = std::llabs(milliseconds) / 60000;
  return sign + two(static_cast<int>(minutes / 60)) + ":" + two(static_cast<int>(minutes % 60));
}

std::optional<CellDateTime> serial_date_time(double serial, bool date1904) {
  // Beyond these bounds the serial is no date of the years 1 to 9999.
  if (!std::isfinite(serial) || serial < -800000 || serial > 3000000) return std::nullopt;
  // Floor, not truncation, keeps the time part from going negative: -0.25 is 18:00 of the day
  // before.
  double whole = std::floor(serial);
  long long day = static_cast<long long>(whole);
  long long ms = std::llround(std::nearbyint((serial - whole) * kMsPerDay));
  if (!date1904 && serial > 0 && serial < 60) day += 1;  // before the phantom 1900-02-29
  // Epochs as days since 1970-01-01: 1899-12-30 and 1904-01-01.
  long long days = day + (date1904 ? -24107 : -25569) + ms / kMsPerDay;
  // A fraction that rounded up to 86400000 ms has already added its day above, so the hour cannot
  // become 24.
  ms %= kMsPerDay;
  CellDateTime dt;
  civil_from_days(days, dt.year, dt.month, dt.day);
  if (dt.year < 1 || dt.year > 9999) return std::nullopt;
  dt.hour = static_cast<int>(ms / 3600000);
  dt.minute = static_cast<int>(ms / 60000 % 60);
  dt.second = static_cast<int>(ms / 1000 % 60);
  dt.millisecond = static_cast<int>(ms % 1000);
  return dt;
}

std::string serial_text(double serial, bool date1904) {
  if (serial >= 0 && serial < 1) {
    long long ms = std::llround(std::nearbyint(serial * kMsPerDay));
    // 0.99999999999 rounds to a full day; it is not printed as 24:00 but falls through to the date
    // path.
    if (ms < kMsPerDay) return time_text(static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60));
  }
  std::optional<CellDateTime> dt = serial_date_time(serial, date1904);
  return dt ? date_time_text(*dt) : "#VALUE!";
}

}  // namespace sorune::workbook
