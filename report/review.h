// What a result page tells beyond this one check: which findings are new
// since the last check that covered their day, which findings of those days
// are gone since, and which ones the staff marked as 確認済み (handled).
// The comparison is pure: the watcher reads the check history and the marks
// file and hands them over.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/patrol.h"

namespace sorune {

// A finding as a check recorded it, with its finding_key at that time.
struct RecordedFinding {
  std::string key;
  Issue issue;
  bool operator==(const RecordedFinding&) const = default;
};

// What one check found on one day it covered (every finding of that day,
// none when the day was clean).
struct DayRecord {
  std::string checked_at;  // local time of the check, "YYYY-MM-DD HH:MM:SS"
  std::string page;        // the name of its result page
  std::vector<RecordedFinding> findings;
  bool operator==(const DayRecord&) const = default;
};

// 予約日 text -> what the latest check of that day found.
using CheckHistory = std::map<std::string, DayRecord>;

// One 確認済み mark of the marks file: the staff looked at the finding with
// this key on this day and said it needs nothing (a booking made so on
// purpose). No patient's name: the key is a hash.
struct Mark {
  std::string key;     // finding_key, 16 hex digits
  std::string day;     // the finding's 予約日 text
  std::string reason;  // as typed, may be empty
  std::string at;      // the date of marking, "YYYY-MM-DD"
  bool operator==(const Mark&) const = default;
};

// Where a finding of this check stands against the earlier checks.
enum class FindingStatus {
  kUncompared,  // its day was never checked before: nothing to compare with
  kSeen,        // the last check of its day had it too
  kNew,         // the last check of its day did not have it
  kHandled,     // marked 確認済み for its day: shown folded, counted nowhere
};

struct FindingReview {
  std::string key;            // finding_key of the finding
  FindingStatus status = FindingStatus::kUncompared;
  std::optional<Mark> mark;   // the mark, when handled
  bool operator==(const FindingReview&) const = default;
};

// Everything the result page shows of the earlier checks and the marks.
struct Review {
  // One per finding of this check, in the order of the check's findings.
  std::vector<FindingReview> findings;
  // Findings the last check of a covered day had and this one has not, in
  // day order and then in the order that check listed them.
  std::vector<RecordedFinding> gone;
  // The latest earlier check among the covered days, "YYYY-MM-DD HH:MM:SS";
  // empty when no covered day was checked before.
  std::string previous_check;
  // Covered days that no earlier check covered, in text order.
  std::vector<std::string> first_days;

  // The marks file (full path), for the page's script to write.
  std::string marks_file;
  // The date of the check, "YYYY-MM-DD": marks of days before it are let go.
  std::string today;
  // The marks that still hold (none of a day before `today`), as read.
  std::vector<Mark> marks;
  // Why the marks file could not be used, plain Japanese; empty when it
  // could (or there is none).
  std::string marks_problem;

  // Nothing to compare with: no covered day was checked before.
  bool first_check() const { return previous_check.empty(); }
};

// Compares this check's `issues` with `history`, the latest recorded check
// of each day. `covered` are the days this check covered (the 予約日 texts
// of its records): only their history counts, and a covered day without
// findings now has every earlier finding gone. A day's record counts only
// when it was made no later than `checked_at` (a check another process
// recorded later is not "before" this one). `marks` are matched by key and
// day; a mark of a day before `today` is let go. Only the review's
// comparison and marks fields are filled; the caller sets marks_file and
// marks_problem.
Review review_check(const std::vector<Issue>& issues, const std::set<std::string>& covered,
                    const CheckHistory& history, std::string_view checked_at, const std::vector<Mark>& marks,
                    std::chrono::year_month_day today);

// This check's findings as the history keeps them: one record per covered
// day, with the day's findings (none for a clean day) under their keys.
CheckHistory day_records(const std::vector<Issue>& issues, const std::set<std::string>& covered,
                         std::string_view checked_at, std::string_view page);

}  // namespace sorune
