/*
 * Compares a check's findings with what earlier checks recorded for the same days and with the
 * marks people set, and builds the records a later comparison needs. review_check first drops
 * expired marks, then picks the usable earlier records, then gives each finding a status, and last
 * collects what has disappeared. Findings are matched by day and finding_key together, so both
 * functions must use the same key. Neither changes the history passed in.
 */
#include "report/review.h"

#include <cstdio>

#include "report/page_helpers.h"

namespace sorune {

namespace {

std::string iso_text(std::chrono::year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

// A mark of a day before today has done its work: that day is over. A day
// text that names no date cannot be placed and is kept.
bool mark_holds(const Mark& m, std::chrono::year_month_day today) {
  std::optional<std::chrono::year_month_day> day = reiwa_to_date(m.day);
  // The day itself still counts: on 2026-07-07 a mark for 07-07 holds and one for 07-06 does not.
  return !day || *day >= today;
}

// The records of covered days made no later than this check.
std::map<std::string, const DayRecord*> earlier_days(const std::set<std::string>& covered,
                                                     const CheckHistory& history, std::string_view checked_at) {
  // The pointers lead into `history`, so the result is usable only while that map lives and keeps
  // those entries.
  std::map<std::string, const DayRecord*> out;
  for (const std::string& day : covered) {
    auto it = history.find(day);
    // Leaves out records of a later check, so an older check is not compared with its own future.
    if (it != history.end() && it->second.checked_at <= checked_at) out.emplace(day, &it->second);
  }
  return out;
}

}  // namespace

Review review_check(const std::vector<Issue>& issues, const std::set<std::string>& covered,
                    const CheckHistory& history, std::string_view checked_at, const std::vector<Mark>& marks,
                    std::chrono::year_month_day today) {
  Review r;
  r.today = iso_text(today);
  for (const Mark& m : marks) {
    if (mark_holds(m, today)) r.marks.push_back(m);
  }
  const std::map<std::string, const DayRecord*> earlier = earlier_days(covered, history, checked_at);
  // These days have nothing to compare with, which is different from a day checked earlier without
  // findings.
  for (const std::string& day : covered) {
    if (!earlier.count(day)) r.first_days.push_back(day);
  }
  for (const auto& [day, record] : earlier) {
    if (record->checked_at > r.previous_check) r.previous_check = record->checked_at;
  }

  // day -> keys of this check's findings of that day
  std::map<std::string, std::set<std::string>> now_keys;
  for (const Issue& issue : issues) {
    FindingReview f;
    f.key = finding_key(issue);
    now_keys[issue.day].insert(f.key);
    auto day = earlier.find(issue.day);
    // On a day without an earlier record the status keeps its default, since neither new nor seen
    // could be told.
    if (day != earlier.end()) {
      bool seen = false;
      for (const RecordedFinding& before : day->second->findings) seen = seen || before.key == f.key;
      f.status = seen ? FindingStatus::kSeen : FindingStatus::kNew;
    }
    // Runs after the comparison so that a mark overrides new or seen. The day must match as well
    // as the key, and the first matching mark wins.
    for (const Mark& m : r.marks) {
      if (m.key == f.key && m.day == issue.day) {
        f.status = FindingStatus::kHandled;
        f.mark = m;
        break;
      }
    }
    r.findings.push_back(std::move(f));
  }
  for (const auto& [day, record] : earlier) {
    // For a day without findings now, this creates an empty set, so everything recorded there
    // counts as gone.
    const std::set<std::string>& keys = now_keys[day];
    std::set<std::string> listed;  // a finding recorded twice is gone once
    for (const RecordedFinding& before : record->findings) {
      // With A, A and B recorded and only B found now, A is added once: the second insert fails,
      // and B is stopped by the first test.
      if (!keys.count(before.key) && listed.insert(before.key).second) r.gone.push_back(before);
    }
  }
  return r;
}

CheckHistory day_records(const std::vector<Issue>& issues, const std::set<std::string>& covered,
                         std::string_view checked_at, std::string_view page) {
  CheckHistory out;
  // Covered days get a record even without findings; otherwise the next check would take them for
  // days never checked.
  for (const std::string& day : covered) out[day] = DayRecord{std::string(checked_at), std::string(page), {}};
  for (const Issue& issue : issues) {
    DayRecord& record = out[issue.day];
    // An empty checked_at reveals an entry just created for a day outside `covered`. This relies
    // on the caller's `checked_at` not being empty, as the record would otherwise be reset at each
    // finding.
    if (record.checked_at.empty()) record = DayRecord{std::string(checked_at), std::string(page), {}};
    record.findings.push_back({finding_key(issue), issue});
  }
  return out;
}

}  // namespace sorune
