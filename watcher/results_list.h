// The list of results in the data folder, kept up to date: its data file
// (RESULTS_DATA_NAME, the entries of report/results_index.h) and the page
// made from it (RESULTS_INDEX_PAGE), rewritten after every check by the
// watcher or a manual check. Both may do so at any moment, so the data
// file is read and rewritten under a lock the two share, as the state is.
#pragma once

#include <string>
#include <string_view>

#include "report/results_index.h"

namespace sorune {

// The data file and the lock that gives one process at a time its turn.
inline constexpr std::string_view RESULTS_DATA_NAME = ".results_index.json";
inline constexpr std::string_view RESULTS_LOCK_NAME = ".results_index.lock";

// Lists the page at `page_path` (in the data folder), checked at `stamp`
// (YYYYMMDD_HHMMSS), with what `entry` says of it: waits for the lock,
// reads the data file afresh, puts the entry in, drops the entries whose
// page is gone, and writes the data file and the page. Never throws: the
// check's own page stands whatever happens here, and a failure is logged
// (the list is made whole again by the next check).
void list_result(std::string_view page_path, std::string_view stamp, ResultEntry entry);

// The same without a new entry: drops the pages that are gone and writes
// the page, so that it is there before the first check. Never throws.
void refresh_results_list();

}  // namespace sorune
