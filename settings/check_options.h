// The options of the checks a clinic can switch and tune (shoshin_link,
// required_staff and the option objects from staff_double_booking to
// chair_balance), as plain values decided when the settings file is read:
// switches tested, levels, whole minutes and rule lists. A key the file's
// object leaves out takes the fallback written here, which is not always
// the default (DEFAULTS() switches shoshin_link on; a file's object without
// `enabled` switches it off).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "settings/severity.h"

namespace sorune {

// The weekday letters, Monday first: a letter's index is its weekday number.
inline constexpr std::array<std::string_view, 7> WEEKDAY_JP = {"月", "火", "水", "木", "金", "土", "日"};

// First-visit linked booking: a booking on a chair of `outer_role` that holds
// one of the same patient on a chair of `inner_role` is a normal pair when
// either procedure contains `keyword` (the empty keyword is in every text).
struct ShoshinLink {
  bool enabled = false;
  std::string outer_role;
  std::string inner_role;
  std::string keyword;

  bool operator==(const ShoshinLink&) const = default;
};

// A person who must be on the shift list on one weekday.
struct RequiredStaff {
  std::string name;         // empty: the entry is skipped
  std::string weekday;      // as written; empty when missing
  int weekday_number = -1;  // index into WEEKDAY_JP; -1 (never matches) for any other text
  std::string role;         // written after the name in the finding

  bool operator==(const RequiredStaff&) const = default;
};

struct StaffDoubleBooking {
  bool enabled = false;
  Severity level = Severity::error();
  std::vector<std::string> ignore_staff;  // as written; the engine normalises them

  bool operator==(const StaffDoubleBooking&) const = default;
};

struct ClosedDayBooking {
  bool enabled = false;
  Severity level = Severity::error();

  bool operator==(const ClosedDayBooking&) const = default;
};

struct ChairBuffer {
  bool enabled = false;
  int minutes = 0;  // 0 keeps the check silent
  Severity level = Severity::warning();

  bool operator==(const ChairBuffer&) const = default;
};

// One rule of treatment_minutes.
struct MinutesRule {
  std::string keyword;  // as written (a number in decimal); empty never matches
  int minutes = 0;      // 0 (or missing): claims its bookings, reports none

  bool operator==(const MinutesRule&) const = default;
};

struct TreatmentMinutes {
  bool enabled = false;
  Severity level = Severity::warning();
  int tolerance = 0;
  std::vector<MinutesRule> rules;  // configured order

  bool operator==(const TreatmentMinutes&) const = default;
};

// One rule of treatment_constraints; an empty list switches its test off.
struct ConstraintRule {
  std::string keyword;
  std::vector<std::string> allowed_chairs;
  std::vector<std::string> allowed_staff;
  std::vector<std::string> allowed_roles;

  bool operator==(const ConstraintRule&) const = default;
};

struct TreatmentConstraints {
  bool enabled = false;
  Severity level = Severity::error();
  std::vector<ConstraintRule> rules;  // configured order

  bool operator==(const TreatmentConstraints&) const = default;
};

struct IsolatedGap {
  bool enabled = false;
  int max_minutes = 30;

  bool operator==(const IsolatedGap&) const = default;
};

struct ChairBalance {
  bool enabled = false;
  int max_diff_minutes = 120;

  bool operator==(const ChairBalance&) const = default;
};

}  // namespace sorune
