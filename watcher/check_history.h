// The check history ".check_history.json" in the data folder: for every day
// a check covered, what the latest check of that day found, so that the
// next page can tell what is new and what is gone (report/review.h). The
// watcher and a manual check record their checks at any moment, so a record
// is made to the file as it is then, under a lock the processes share.
//
// The file is one line of JSON:
//   {"version": 1, "days": {"<予約日>": {"checked_at": "YYYY-MM-DD HH:MM:SS",
//     "page": "<page name>", "findings": [{"key": "<16 hex>", "level": "エラー",
//     "category": "患者二重予約", "message": "...",
//     "bookings": [["9:00", "9:30", "Dr1", "院長", "102458", "小野　真由美"], ...]}]}}}
// each booking as [start, end, chair, staff, patient_no, name]. One entry per
// day; an entry whose check is older than the clinic's keep_days goes at the
// next record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/review.h"
#include "watcher/local_time.h"

namespace sorune {

inline constexpr std::string_view HISTORY_FILE_NAME = ".check_history.json";
// The file beside it whose lock gives one process at a time the turn to
// rewrite it.
inline constexpr std::string_view HISTORY_LOCK_NAME = ".check_history.lock";
// How long a day's record is kept after its check, in days, where no
// period is given (the clinic's keep_days is).
inline constexpr int HISTORY_KEEP_DAYS = 90;
// The largest history read; a bigger file counts as damaged.
inline constexpr std::uintmax_t HISTORY_MAX_BYTES = 64u << 20;

// The one-line text of the file.
std::string history_text(const CheckHistory& history);
// The history of the file's text; absent when it is damaged (not JSON, a
// byte-order mark, another version, a member of the wrong kind, a level,
// category or time that does not read). Never throws.
std::optional<CheckHistory> parse_history(std::string_view bytes);

// `history` with the records of `check` put in: a day's record is replaced
// unless the history holds a later check of that day (another process
// recorded one meanwhile); then every record whose check is before
// `keep_from` ("YYYY-MM-DD HH:MM:SS") goes.
CheckHistory with_check(CheckHistory history, const CheckHistory& check, std::string_view keep_from);

// The history of the data folder `base`; empty when there is none. A
// damaged file is set aside under a name of its own (logged once, with that
// name) and counts as empty, so that it is neither lost nor read again.
// Never throws.
CheckHistory read_history(const std::string& base, TimePoint now);

// Records `check` (made at `now`) into the history of `base`: waits for the
// lock, reads the file afresh, puts the check in (with_check, keeping the
// checks of the last `keep_days` days before `now`; 0 keeps every check),
// writes the file whole through a temporary file. Throws FileError when the
// lock cannot be taken or the file cannot be written; the file is then as
// it was.
void record_check(const std::string& base, const CheckHistory& check, TimePoint now,
                  int keep_days = HISTORY_KEEP_DAYS);

}  // namespace sorune
