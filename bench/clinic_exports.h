// Appointment exports made up for the benchmarks, in the format of the
// ハクモクレン予約帳 system: CSV in cp932 (two title lines, a blank line, the
// header, one row per booking), or the same columns in an .xlsx workbook,
// all read through its shipped import configuration with the sample
// clinic's settings. The same call gives the same bytes on every machine.
#pragma once

#include <cstddef>
#include <string>

namespace sorune::bench {

// Four months (July to October 2026, Monday to Saturday) of a nine-unit
// clinic with two counseling rooms: about 12,000 rows, a few of them
// cancelled. `rows_out` gets the number of booking rows.
std::string four_month_csv(int* rows_out);

// The same clinic's book from July 2026 on, day after day, written to `path`
// until the file holds at least `bytes` or `max_lines` lines (title and
// header included), whichever comes first: realistic rows, as many as
// wanted. `rows_out` gets the number of booking rows.
void write_long_csv(const std::string& path, std::size_t bytes, long max_lines, long* rows_out);

// One day, 2026-07-06, on which the nine units are booked over and over:
// 15-minute bookings of distinct patients starting every five minutes on
// every unit, rows added until the file holds `bytes`. Most bookings
// overlap a few dozen others on their unit.
std::string one_day_conflict_csv(std::size_t bytes, int* rows_out);

// `days` days from 2026-07-06 on, each with `per_day` bookings of distinct
// patients on one unit with one staff member at the same half hour: every
// pair of a day overlaps twice over (chair and staff).
std::string crowded_days_csv(int days, int per_day);

// `bookings` bookings of one day at the same half hour, each of its own
// patient and chair, whose staff field names the same person `names` times.
std::string repeated_staff_csv(int bookings, int names);

// `rows` bookings of the same conflict day as an .xlsx workbook (deflated,
// inline strings, one sheet).
std::string one_day_conflict_xlsx(int rows);

// A 300-page appointment-list PDF (13,200 bookings, about four months): the
// sample clinic's fortnight (`sample_json`, the fixture that draws the
// sample list) printed again and again with its dates moved on by two weeks
// each time, written to `path`.
void write_300_page_list(const std::string& sample_json, const std::string& path);

}  // namespace sorune::bench
