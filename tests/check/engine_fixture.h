// Small hand-made days for the check tests: bookings, settings over the
// defaults, shift schedules, and picking results out of a run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "common/json.h"

namespace sorune {

// Readable failure output for the result types.
inline void PrintTo(const BookingRef& b, std::ostream* os) {
  *os << "{" << b.start << "～" << b.end << " [" << b.chair << "] " << b.staff << " " << b.name << "(" << b.patient_no << ")}";
}
// GoogleTest finds PrintTo through the namespace of the argument, so these overloads must stay in
// the namespace of the result types; moved into the testing namespace they would no longer be
// picked up.
inline void PrintTo(const Issue& i, std::ostream* os) {
  *os << "[" << i.level << "][" << i.category << "] " << i.message << " (day " << i.day << ", " << i.bookings.size()
      << " bookings" << (i.detail.empty() ? "" : ", " + i.detail) << ")";
}
inline void PrintTo(const InfoBlock& b, std::ostream* os) {
  *os << "(kind " << static_cast<int>(b.kind) << ")【" << b.title << "】";
  // Each line brings its own line break in front, so a block without lines prints as its title
  // alone.
  for (const auto& l : b.lines) *os << "\n" << l;
}
inline void PrintTo(const SlotStat& s, std::ostream* os) {
  *os << "{t=" << s.t << " book=" << s.book << " cap=" << s.cap << " lunch=" << s.lunch << " free=";
  for (const auto& c : s.free) *os << c << ",";
  *os << "}";
}

}  // namespace sorune

namespace sorune::testing {

// Tests fill this by position, so the order of the fields is part of its use: a new field belongs
// at the end, with a default.
struct Booking {
  std::string start;
  std::string end;
  std::string chair;
  // Bookings that leave out the rest share one patient and one staff member. Two of them at once
  // count as one patient in two places, so a test of staff conflicts must name another patient.
  std::string patient_no = "1";
  std::string name = "患者A";
  std::string staff = "田中";
  std::string procedure = "SC";
};

// Puts the texts into the record as written, without parsing or padding, so 9:00 reaches the
// engine as 9:00 and odd or empty values can be tested too.
inline AppointmentRecord rec(const std::string& date, const Booking& b) {
  AppointmentRecord r;
  r[Field::kDate] = date;
  r[Field::kStart] = b.start;
  r[Field::kEnd] = b.end;
  r[Field::kPatientNo] = b.patient_no;
  r[Field::kName] = b.name;
  r[Field::kStaff] = b.staff;
  r[Field::kChair] = b.chair;
  r[Field::kProcedure] = b.procedure;
  return r;
}

// Keeps the list order, which several checks show in their results.
inline std::vector<AppointmentRecord> day_of(const std::string& date, const std::vector<Booking>& bookings) {
  std::vector<AppointmentRecord> out;
  for (const Booking& b : bookings) out.push_back(rec(date, b));
  return out;
}

// The defaults with some top-level keys replaced.
inline Settings settings_with(const Json& changes = Json::object()) {
  Json m = DEFAULTS();
  // Replaces a key's value whole and merges nothing: chair_buffer with only enabled loses the
  // default minutes and level.
  for (auto it = changes.begin(); it != changes.end(); ++it) m[it.key()] = it.value();
  return Settings(m);
}

// Returns copies, so it may be called on the temporary result of a patrol.
inline std::vector<Issue> issues_in(const PatrolResult& r, Category category) {
  std::vector<Issue> out;
  for (const Issue& i : r.issues)
    if (i.category == category) out.push_back(i);
  return out;
}

inline std::vector<std::string> messages_in(const PatrolResult& r, Category category) {
  std::vector<std::string> out;
  for (const Issue& i : r.issues)
    if (i.category == category) out.push_back(i.message);
  return out;
}

// The info blocks of one kind.
inline std::vector<InfoBlock> blocks_with(const PatrolResult& r, InfoKind kind) {
  std::vector<InfoBlock> out;
  for (const InfoBlock& b : r.infos)
    if (b.kind == kind) out.push_back(b);
  return out;
}

// A month-form schedule with the same entries on each listed day.
inline ShiftSchedule month_schedule(const std::string& month, const std::vector<int>& days, const ShiftList& entries) {
  ShiftSchedule s;
  s.month = month;
  // Days that are not listed get no entry at all, which is how a test makes a closed day.
  for (int d : days) s.days[d] = entries;
  return s;
}

}  // namespace sorune::testing
