// The check engine: one pass over a period's appointments, day by day,
// against the clinic settings and an optional shift schedule.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "check/category.h"
#include "model/record.h"
#include "settings/severity.h"
#include "settings/sorune_settings.h"

namespace sorune {

// A booking a finding is about, as it stood in the list when checked: a
// booking moved to another time or chair is another booking.
struct BookingRef {
  std::string start;  // 開始, as written
  std::string end;    // 終了, as written
  std::string chair;
  std::string staff;
  std::string patient_no;
  std::string name;
  bool operator==(const BookingRef&) const = default;
};

// The booking as a finding refers to it.
BookingRef booking_ref(const AppointmentRecord& r);

// One finding; `message` begins with the day's 予約日 text.
struct Issue {
  Severity level;
  Category category;
  std::string message;
  // The 予約日 text of the day the finding belongs to, exactly as the
  // records carry it.
  std::string day = "";
  // The bookings the finding is about, in the order its message names them;
  // empty for a finding about a stretch of time or a person (too many
  // bookings at once, a required staff member missing, too few staff) and
  // for the line that counts the findings a day left out.
  std::vector<BookingRef> bookings = {};
  // What tells two findings of one kind about the same bookings apart: the
  // staff member a double booking is about, as compared (a booking may name
  // several), the test of a treatment rule that failed (one booking may fail
  // two tests of one kind); empty for every other finding.
  std::string detail = "";
  bool operator==(const Issue&) const = default;
};

// What makes two findings "the same" across checks: the same kind, the
// same day and the same bookings as they stand (times, chair, staff,
// patient), in any order, and the same detail; a finding without bookings
// is told apart by its message. A stable hash of these, 16 hex digits,
// which holds no patient's name or number in the clear.
std::string finding_key(const Issue& issue);

// Issues stably ordered by level_rank, the engine's order kept within a
// level: the order in which both reports list them. Points into `issues`.
std::vector<const Issue*> sorted_by_level(const std::vector<Issue>& issues);

// What an information block tells, one kind per block the engine makes.
enum class InfoKind {
  kMonthMismatch,    // the schedule is of another month: staffing checks skipped
  kFirstVisitLinks,  // first-visit bookings linked across two chairs (normal use)
  kFreeSlots,        // staffed slots left unbooked
  kLunchFreeSlots,   // the same inside the lunch window
  kIsolatedGaps,     // short gaps between a chair's bookings
  kChairBalance,     // the busiest and the idlest chair too far apart
  kSpecialSlots,     // bookings on chairs that are neither treatment nor counseling
};

// Information that needs no correction; `title` begins with the day's
// 予約日 text, each line with two spaces.
struct InfoBlock {
  InfoKind kind;
  std::string title;
  std::vector<std::string> lines;
  // The 予約日 text of the day the block belongs to, exactly as the records
  // carry it: the text `title` begins with.
  std::string day = "";
  bool operator==(const InfoBlock&) const = default;
};

// One slot of `slot_min` minutes of one day, for the vacancy dashboard.
struct SlotStat {
  int t = 0;                      // start, minutes since midnight
  int book = 0;                   // treatment bookings occupying the slot
  int cap = 0;                    // bookings the slot can take
  std::vector<std::string> free;  // treatment chairs without a booking
  bool lunch = false;             // starts inside the lunch window
  bool operator==(const SlotStat&) const = default;
};

using DayStats = std::map<std::string, std::vector<SlotStat>>;

struct PatrolResult {
  std::vector<Issue> issues;
  std::vector<InfoBlock> infos;
  DayStats stats;
};

// Runs every check over the records. `shift` may be null (an empty schedule
// counts as none); `settings` null means the program-wide S(). A malformed
// clock time anywhere fails the whole call (ValueError), and so does a day
// of more than MAX_BOOKINGS_PER_DAY bookings (ReadError), with no partial
// result. Of each kind of finding that pairs two bookings, a day lists at
// most MAX_PAIR_FINDINGS_PER_DAY and then one line with the number of the
// rest (check/day_limits.h).
PatrolResult patrol(const std::vector<AppointmentRecord>& recs, const ShiftSchedule* shift = nullptr,
                    const Settings* settings = nullptr);

}  // namespace sorune
