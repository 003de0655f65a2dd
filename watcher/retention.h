// Deleting what sorune wrote itself once it is older than the clinic's
// keep_days: result pages and unreadable-file pages (by the time stamp in
// their names), the reminder and the notice of a held file (by their
// modification day), and the exports filed in 済み and エラー (by the time
// stamp their names begin with). Once a day: at the watcher's first pass of
// the day and at a setup. Nothing else is ever deleted: only names of these
// patterns, only regular files (never through a link, never a folder), only
// directly in their folders.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "watcher/drop_folder.h"
#include "watcher/local_time.h"
#include "watcher/watch_state.h"

namespace sorune {

class Watcher;

// The state key holding the day of the last pass ("YYYY-MM-DD").
inline constexpr std::string_view TIDIED_KEY = "tidied";
// The state key listing the files that could not be deleted (full paths),
// logged once and then left.
inline constexpr std::string_view UNDELETABLE_KEY = "undeletable";

// What a deleted file was, in the order the log line counts them.
enum class OldKind { result_page, unreadable_page, notice, done, error };
inline constexpr std::size_t OLD_KINDS = 5;

// The day of a page name "{prefix}YYYYMMDD_HHMMSS.html" or
// "{prefix}YYYYMMDD_HHMMSS_{n}.html" (n: digits); absent for any other name
// or a date that does not exist.
std::optional<std::chrono::year_month_day> page_day(std::string_view name, std::string_view prefix);
// The day of a filed export's name "YYYYMMDD_HHMMSS_{name}" ({name} not
// empty); absent for any other name.
std::optional<std::chrono::year_month_day> filed_day(std::string_view name);

// What one pass did.
struct TidyReport {
  std::array<std::size_t, OLD_KINDS> deleted{};
  std::vector<std::string> undeletable;  // full paths of old files that stayed
  std::optional<std::chrono::year_month_day> oldest_kept;  // of sorune's own files left
  std::error_code first_failure;  // why the first newly undeletable file stayed
  std::size_t newly_undeletable = 0;  // of `undeletable`, those not known before
};

// Deletes, in the places `p` names (the data folder, and 済み and エラー in
// both places they may be: the drop folder and the data folder), what is
// older than keep_days on `today` (settings/retention_period.h). `known`
// lists the files that could not be deleted before. Never throws for a
// file; keep_days 0 deletes nothing.
TidyReport tidy_old_files(const WatchPlaces& p, std::chrono::year_month_day today, int keep_days,
                          const std::set<std::string>& known);

// The pass's log line: the counts by kind and the oldest day kept; no
// file's name (an export's name may hold a patient's).
std::string tidy_line(const TidyReport& r, std::chrono::year_month_day today, int keep_days);

// The daily pass over the state `state`: nothing when it was made today
// already (TIDIED_KEY); otherwise the day is claimed, the files are tidied
// (unless `keep_days` is absent: the settings cannot be used, and nothing
// is deleted by a period the clinic may not have chosen), the line logged
// (unless the folders held nothing of sorune's own at all), and what stayed
// remembered. `save` saves a change of the state. Failures
// to log or save rise.
void tidy_if_due(const WatchPlaces& p, std::chrono::year_month_day today, std::optional<int> keep_days,
                 const Json& state, const std::function<void(const StateChange&)>& save);

// The watcher's daily pass at `now` (its clock's time), with its settings
// and state.
void tidy_once_a_day(Watcher& w, TimePoint now);

// The daily pass of a setup: the settings file as it reads now, the state
// file, the clock now.
void tidy_at_setup();

}  // namespace sorune
