// The list of results: one entry for each page a check left in the data
// folder (result pages and unreadable-file pages), newest first. Kept in a
// small data file of its own beside the pages (never read back from the
// pages) and shown as the page of report/results_page.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/patrol.h"
#include "common/json.h"
#include "model/record.h"

namespace sorune {

// Entries kept at most; the oldest beyond go (their pages stay).
inline constexpr std::size_t RESULTS_KEPT = 500;

// One page of the list.
struct ResultEntry {
  std::string page;        // the page's file name in the data folder
  std::string stamp;       // when the check ran, YYYYMMDD_HHMMSS local time
  std::string source;      // the checked file's name, fit to show
  bool unreadable = false;  // the file gave no result: an unreadable-file page
  std::string first_day;   // 予約日 texts of the period; empty without records
  std::string last_day;
  std::size_t records = 0;
  std::size_t findings = 0;  // every finding of the check
  std::size_t errors = 0;    // of them at the level エラー
  // Findings new since the check before and findings handled since, filled
  // by the caller where a history of checks knows them; absent otherwise,
  // and then not shown.
  std::optional<std::size_t> new_count;
  std::optional<std::size_t> handled_count;
  bool operator==(const ResultEntry&) const = default;
};

// The entry of a checked list: its period, records and findings. `page`
// and `stamp` are for the caller to fill.
ResultEntry checked_entry(std::string_view source, const std::vector<AppointmentRecord>& recs,
                          const std::vector<Issue>& issues);
// The entry of a file that gave no result.
ResultEntry unreadable_entry(std::string_view source);

// Puts `entry` into `entries` (newest first): an entry of the same page is
// replaced; the entry goes before every older one and before those of its
// own second (it was made after them); beyond `kept` entries the oldest go.
void add_result(std::vector<ResultEntry>& entries, ResultEntry entry, std::size_t kept = RESULTS_KEPT);

// Drops the entries whose page `exists` no longer finds (deleted by hand).
void drop_gone(std::vector<ResultEntry>& entries, const std::function<bool(const std::string& page)>& exists);

// The data file's document, and the entries read back from one. Reading
// skips what it cannot use (an entry that is no object, a page that is no
// plain .html file name, a stamp of the wrong form) and keeps the rest,
// newest first; a document of any other shape gives no entries.
Json results_json(const std::vector<ResultEntry>& entries);
std::vector<ResultEntry> results_from_json(const Json& doc);

}  // namespace sorune
