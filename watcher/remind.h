// The morning check reminder: once a day from REMIND_HOUR, on open days on
// which no file was processed yet, a page tells the staff which period to
// export and check today.
#pragma once

#include <string>

#include "watcher/local_time.h"
#include "watcher/watcher.h"

namespace sorune {

// No reminder before 08:00 local time.
inline constexpr int REMIND_HOUR = 8;

// The state key that settles a day: "remind_YYYY-MM-DD".
std::string remind_key(std::chrono::year_month_day day);

// Called by the watch loop at the end of every pass, with the watcher's
// state, clock and the pass's shift schedule. From REMIND_HOUR, the first call of a day settles
// it (stores true under its key and saves the state): without a page when a
// file was processed today (last_run) or today is closed, otherwise after
// writing REMINDER_PAGE to the data folder, opening it and logging it.
// Failures writing the page, saving the state or logging rise, and the day
// stays unsettled when the page could not be written.
void maybe_remind(Watcher& watcher);
// The same at `now`, a time the caller took from the watcher's clock (the
// end of a pass, which the daily tidy shares).
void maybe_remind(Watcher& watcher, TimePoint now);

}  // namespace sorune
