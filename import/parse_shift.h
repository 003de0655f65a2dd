// The monthly staff shift schedule ("勤務予定表") as a PDF: a ruled table of
// one row per day and one column per staff member, each cell holding that
// person's working hours. Read into the month form of ShiftSchedule.
#pragma once

#include <string>
#include <string_view>

#include "model/record.h"
#include "pdf/table_finder.h"

namespace sorune {

// The schedule in the PDF at `path`: `month` from the first page whose text
// opens with a "YYYY年M月" heading, `days` from the day rows of every table
// of every page. Reader failures pass through unchanged; the file is
// released either way.
ShiftSchedule parse_shift(std::string_view path);

// The steps of parse_shift, reachable for tests.
namespace internal {

// Role of a staff column from its header: "Dr" (院長 or Dr…), "DH", "TC",
// "RD", or "他".
std::string role_of(std::string_view header);

// Name of a staff column from its header: the header without its role
// prefix, or the header as given when nothing else is left.
std::string surname_of(std::string_view header);

// The schedule's month YYYY-MM from a page text, looking only at its first
// 200 characters; "" when there is none.
std::string _month_of(std::string_view page_text);

// Adds the day rows of one table to `out.days`; the table's first row is
// its header.
void _add_table(const PdfTable& table, ShiftSchedule& out);

}  // namespace internal

}  // namespace sorune
