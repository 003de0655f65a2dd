// Appointment records as JSON objects, as the readers' own commands print
// and write them.
#pragma once

#include <vector>

#include "common/json.h"
#include "model/record.h"

namespace sorune {

// The fourteen fields in export order, then "日付要確認": true when the
// record is flagged (absent otherwise).
Json record_json(const AppointmentRecord& rec);

// A JSON array of records_json objects, in order.
Json records_json(const std::vector<AppointmentRecord>& recs);

}  // namespace sorune
