// The texts workbook cell values become: dates as 2026/07/17 (with " HH:MM"
// when the time is not midnight), times of day as 09:30, whole numbers
// without a fraction, other numbers in their shortest decimal form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorune::workbook {

// A calendar date and clock time, to the millisecond.
struct CellDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// A number: whole values as the integer in decimal (123.0 -> "123",
// 1e20 -> "100000000000000000000"), others in the shortest form that reads
// back as the same value (12.5, 0.30000000000000004, 1.5e-05).
std::string number_text(double value);

// "YYYY/MM/DD HH:MM" without the text " 00:00"; seconds are not shown.
std::string date_time_text(const CellDateTime& dt);

// "HH:MM"; seconds are not shown.
std::string time_text(int hour, int minute);

// An elapsed time in milliseconds as hours and minutes ("36:00", "-01:30").
std::string duration_text(long long milliseconds);

// A workbook date serial as a date-time, with the workbook's date system:
// 1900 (day 1 = 1900-01-01, with the phantom 1900-02-29 of that system, so
// serials below 60 are one day off) or 1904 (day 0 = 1904-01-01). The time is
// rounded to the millisecond. Absent when the value is no date of the years
// 1 to 9999.
std::optional<CellDateTime> serial_date_time(double serial, bool date1904);

// The text of a date-formatted serial: a value in [0, 1) is a time of day
// ("09:30"), any other a date-time; "#VALUE!" when it is no date.
std::string serial_text(double serial, bool date1904);

}  // namespace sorune::workbook
