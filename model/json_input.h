// Appointment lists and shift schedules written as JSON: the input of the
// report_html command until the PDF, CSV and Excel readers are linked in,
// and a handy way to hand-write fixtures.
#pragma once

#include <string_view>
#include <vector>

#include "model/record.h"

namespace sorune {

// An array of objects keyed by the Japanese field names (予約日, 開始, ...;
// missing fields are empty, numbers are taken in decimal, 日付要確認 by the
// switch truth test). An unknown field name or a value that is no text,
// number or null throws ValueError.
std::vector<AppointmentRecord> records_from_json(std::string_view json_text);

// {"month": "2026-07", "days": {"4": [entry, ...]}} or
// {"byDate": {"2026-07-04": [entry, ...]}}, each entry an object with
// name, role, start and end texts. A different shape throws ValueError.
ShiftSchedule shift_from_json(std::string_view json_text);

}  // namespace sorune
