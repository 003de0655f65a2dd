// The check options read from the merged settings map: each reader takes
// the value under its key (null when the map has none, which gives the
// fallbacks alone) and refuses a wrong value with a ValueError naming its
// key path (see setting_value.h).
#pragma once

#include <vector>

#include "common/json.h"
#include "settings/check_options.h"

namespace sorune::settings::internal {

ShoshinLink read_shoshin_link(const Json* value);
std::vector<RequiredStaff> read_required_staff(const Json* value);
StaffDoubleBooking read_staff_double_booking(const Json* value);
ClosedDayBooking read_closed_day_booking(const Json* value);
ChairBuffer read_chair_buffer(const Json* value);
TreatmentMinutes read_treatment_minutes(const Json* value);
TreatmentConstraints read_treatment_constraints(const Json* value);
IsolatedGap read_isolated_gap(const Json* value);
ChairBalance read_chair_balance(const Json* value);

}  // namespace sorune::settings::internal
