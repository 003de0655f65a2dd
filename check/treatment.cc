// Treatment rules: a booking's length against the standard minutes of its
// procedure, and the chairs, staff and roles the procedure allows.
#include <algorithm>
#include <cstdlib>

#include "check/day.h"
#include "check/rule_book.h"

namespace sorune::check {

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// The two tests whose findings share a category, told apart in a finding's
// detail.
constexpr const char* kByStaff = "staff";
constexpr const char* kByRole = "role";

}  // namespace

// Looks up one rule per booking and compares the booked length with that rule's minutes. The index
// from rule_for is in configured order, so it can be used directly on opt.rules, whose keywords
// the cached rule book was built from.
void check_treatment_minutes(Day& day) {
  const TreatmentMinutes& opt = day.settings.treatment_minutes;
  if (!opt.enabled || opt.rules.empty()) return;
  RuleBook& rules = day.cache.minutes_rules();
  for (const AppointmentRecord* r : day.all) {
    const int rule = rules.rule_for(r->procedure());
    if (rule < 0) continue;
    // A rule without minutes still claims the booking and so keeps rules
    // with shorter keywords away from it.
    const long long expected = opt.rules[static_cast<std::size_t>(rule)].minutes;
    const long long actual = day.end(r) - day.start(r);
    // Too short and too long are treated alike, and the tolerance itself still passes. With a
    // standard of 30 and a tolerance of 5, lengths from 25 to 35 are accepted and 36 is reported.
    if (expected > 0 && std::llabs(actual - expected) > opt.tolerance) {
      day.issue(opt.level, Category::kTreatmentMinutes,
                day.date + " " + r->start() + "～" + r->end() + " " + r->name() + "(" + r->patient_no() + ") [" +
                    r->chair() + "] " + r->procedure() + ": " + std::to_string(actual) + "分ですが標準は" +
                    std::to_string(expected) + "分です",
                {booking_ref(*r)});
    }
  }
}

// Applies three separate tests, chair, staff name and role, to the one rule that claims the
// booking, so a booking can get up to three findings. An empty allowed list in the rule means no
// restriction of that kind.
void check_treatment_constraints(Day& day) {
  const TreatmentConstraints& opt = day.settings.treatment_constraints;
  if (!opt.enabled || opt.rules.empty()) return;
  const Severity& level = opt.level;
  RuleBook& rules = day.cache.constraint_rules();
  for (const AppointmentRecord* r : day.all) {
    const int found = rules.rule_for(r->procedure());
    if (found < 0) continue;
    const ConstraintRule& rule = opt.rules[static_cast<std::size_t>(found)];
    const std::vector<std::string>& names = day.cache.split_staff(r->staff());
    auto head = [&] {
      return day.date + " " + r->start() + "～" + r->end() + " " + r->name() + "(" + r->patient_no() + ") " +
             r->procedure();
    };

    const std::vector<std::string>& chairs = rule.allowed_chairs;
    // Chair names are compared exactly as written, without normalising.
    if (!chairs.empty() && std::find(chairs.begin(), chairs.end(), r->chair()) == chairs.end()) {
      day.issue(level, Category::kTreatmentChair,
                head() + ": [" + r->chair() + "] では行えません（行えるチェア: " + joined(chairs, "、") + "）",
                {booking_ref(*r)});
    }

    const std::vector<std::string>& staff = rule.allowed_staff;
    // A booking for which split_staff yields no names is not judged here or by the role test.
    if (!staff.empty() && !names.empty()) {
      // Plain containment of normalised names either way; aliases do not apply.
      bool allowed = false;
      for (const std::string& n : names) {
        // This reference stays valid while norm() adds further texts in the inner loop, since the
        // map does not move its elements.
        const std::string& nn = day.cache.norm(n);
        for (const std::string& w : staff) {
          const std::string& nw = day.cache.norm(w);
          // An empty allowed name is skipped because find() locates an empty text in every name,
          // which would allow everyone. One fitting name among several is enough.
          if (!nw.empty() && (nn.find(nw) != std::string::npos || nw.find(nn) != std::string::npos)) allowed = true;
        }
      }
      if (!allowed) {
        day.issue(level, Category::kTreatmentStaff,
                  head() + ": 担当「" + r->staff() + "」では行えません（行える人: " + joined(staff, "、") + "）",
                  {booking_ref(*r)}, kByStaff);
      }
    }

    const std::vector<std::string>& roles_allowed = rule.allowed_roles;
    // Roles come from the shift entries, so without a shift list for the day there is nothing to
    // compare.
    if (!roles_allowed.empty() && !names.empty() && !day.shift_list.empty()) {
      std::vector<std::string> roles;
      for (const std::string& n : names) {
        // Each name is matched alone, and one without a shift entry adds no role.
        if (const ShiftEntry* e = day.roster().match(n)) roles.push_back(e->role);
      }
      const bool any_allowed = std::any_of(roles.begin(), roles.end(), [&](const std::string& role) {
        return std::find(roles_allowed.begin(), roles_allowed.end(), role) != roles_allowed.end();
      });
      // Silent when no name matched the shift, as no role is known then. With several people one
      // allowed role suffices: roles A and B against an allowed A give no finding.
      if (!roles.empty() && !any_allowed) {
        day.issue(level, Category::kTreatmentStaff,
                  head() + ": 担当「" + r->staff() + "」（" + joined(roles, "/") + "）では行えません（行える役割: " +
                      joined(roles_allowed, "、") + "）",
                  {booking_ref(*r)}, kByRole);
      }
    }
  }
}

}  // namespace sorune::check
