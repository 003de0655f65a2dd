// The result page: verdict banner, counters, one card per finding sorted by
// severity, the vacancy dashboard, the informational blocks and the footer,
// as one self-contained HTML document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/patrol.h"
#include "model/record.h"
#include "settings/sorune_settings.h"

namespace sorune {

// The whole result page. Only the number of records and their 予約日 texts
// are read from `recs`; `shift` null or empty means no schedule; `stats` null
// or empty leaves the dashboard out. `auto_run` marks a check that ran
// without a user command. The clinic name comes from `settings`, null
// meaning the program-wide S(). `import_config` names the import
// configuration the list was read through, on a quiet line under the
// sources ("" for a list read without one). Only builds text: the caller
// writes it.
std::string render_html(const std::vector<AppointmentRecord>& recs, const std::vector<Issue>& issues,
                        const std::vector<InfoBlock>& infos, const ShiftSchedule* shift = nullptr,
                        const DayStats* stats = nullptr, std::string_view src_yoyaku = "",
                        std::string_view src_shift = "", bool auto_run = false, const Settings* settings = nullptr,
                        std::string_view import_config = "");

namespace internal {

// The markup of one informational block: its kind's pictogram and its title
// with the dates shown as day labels.
std::string _info_block(const InfoBlock& block);

}  // namespace internal

}  // namespace sorune
