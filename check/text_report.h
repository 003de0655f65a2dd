// The plain-text report of one check run, as the check command prints it.
#pragma once

#include <string>
#include <vector>

#include "check/patrol.h"

namespace sorune::check {

// The report: header with the period, record count and whether a schedule
// was given, the issues by level, then the info blocks. Lines joined by LF,
// no LF at the end. `shift` may be null.
std::string report(const std::vector<AppointmentRecord>& recs, const std::vector<Issue>& issues,
                   const std::vector<InfoBlock>& infos, const ShiftSchedule* shift);

}  // namespace sorune::check
