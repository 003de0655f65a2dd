// Exports that lay one day out as a time-by-chair grid (a row per time slot,
// a column per chair, each appointment a block of text in its chair's cell):
// recognising them and reading them into records without any configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "workbook/rows.h"

namespace sorune {

// The appointment mark that opens an appointment in a cell: start, a dash or
// wave, end and the patient number in angle brackets. Groups: 1 start,
// 2 end, 3 patient number.
inline constexpr std::string_view GRID_APPT =
    R"((\d{1,2}[:：]\d{2})\s*[-~～〜]\s*(\d{1,2}[:：]\d{2})\s*[<＜](\d+)[>＞])";

// Whether some cell of the first 60 rows holds an appointment mark.
bool is_grid(const Rows& rows);

// The appointments of a grid export: row by row from the top, within a row
// by column from the left, within a cell mark by mark. An appointment the
// export repeats (in every time row it spans, or twice in a cell) yields one
// record, from its first occurrence.
std::vector<AppointmentRecord> grid_records(const Rows& rows);

// The steps of grid_records, reachable for tests.
namespace internal {

// The parts of a cell's information line "name/reading/age/procedure/staff".
struct GridInfo {
  std::string name;
  std::string age;
  std::string procedure;
  std::string staff;
  bool operator==(const GridInfo&) const = default;
};

// Splits an information line into name, age, procedure and staff; the
// reading and the age are optional, and a "staff" that cannot be a person's
// name is appended to the procedure instead.
GridInfo _grid_info(std::string_view line);

// Whether a text can be a staff member's name: non-empty, at most six
// characters, no digits and no parentheses.
bool _staff_like(std::string_view s);

}  // namespace internal

}  // namespace sorune
