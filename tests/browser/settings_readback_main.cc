// settings_readback FILE: what sorune's settings reader makes of FILE, as one
// JSON object of the Settings fields (option objects with their fallbacks
// filled in; a rule's lists and minutes only when they are used). The browser test of the settings screen reads a saved file
// back through it. A file the reader refuses leaves its one line on standard
// output before the object; construction failures exit 1 with the reason.
#include <iostream>

#include "common/json.h"
#include "settings/sorune_settings.h"

namespace {

using sorune::Json;

// Gives the two texts as a from, to pair, in the wording the span holds rather than as clock
// values. It serves both the opening hours and the lunch window, so the two have the same shape in
// the output.
Json span(const sorune::ClockSpan& s) { return Json::array({s.from_text, s.to_text}); }

// Builds the option part as an object of its own, which main merges into the basic fields. Levels
// are written through text(), so a level with its own wording comes out in that wording.
Json option_json(const sorune::Settings& s) {
  Json out = Json::object();
  out["shoshin_link"] = Json{{"enabled", s.shoshin_link.enabled},
                             {"outer_role", s.shoshin_link.outer_role},
                             {"inner_role", s.shoshin_link.inner_role},
                             {"keyword", s.shoshin_link.keyword}};
  Json required = Json::array();
  for (const auto& r : s.required_staff) required.push_back(Json{{"name", r.name}, {"weekday", r.weekday}, {"role", r.role}});
  out["required_staff"] = required;
  out["staff_double_booking"] = Json{{"enabled", s.staff_double_booking.enabled},
                                     {"level", s.staff_double_booking.level.text()},
                                     {"ignore_staff", s.staff_double_booking.ignore_staff}};
  out["closed_day_booking"] = Json{{"enabled", s.closed_day_booking.enabled}, {"level", s.closed_day_booking.level.text()}};
  out["chair_buffer"] = Json{
      {"enabled", s.chair_buffer.enabled}, {"minutes", s.chair_buffer.minutes}, {"level", s.chair_buffer.level.text()}};
  Json minutes_rules = Json::array();
  for (const auto& r : s.treatment_minutes.rules) {
    Json rule{{"keyword", r.keyword}};
    // Zero minutes counts as not used and leaves the key out: a rule of 30 prints keyword and
    // minutes, a rule of 0 prints the keyword alone.
    if (r.minutes) rule["minutes"] = r.minutes;
    minutes_rules.push_back(rule);
  }
  out["treatment_minutes"] = Json{{"enabled", s.treatment_minutes.enabled},
                                  {"level", s.treatment_minutes.level.text()},
                                  {"tolerance", s.treatment_minutes.tolerance},
                                  {"rules", minutes_rules}};
  Json constraint_rules = Json::array();
  for (const auto& r : s.treatment_constraints.rules) {
    Json rule{{"keyword", r.keyword}};
    // An empty list leaves its key out. A rule that limits only chairs therefore prints keyword
    // and allowed_chairs, with no empty staff or role list beside them.
    if (!r.allowed_chairs.empty()) rule["allowed_chairs"] = r.allowed_chairs;
    if (!r.allowed_staff.empty()) rule["allowed_staff"] = r.allowed_staff;
    if (!r.allowed_roles.empty()) rule["allowed_roles"] = r.allowed_roles;
    constraint_rules.push_back(rule);
  }
  out["treatment_constraints"] = Json{{"enabled", s.treatment_constraints.enabled},
                                      {"level", s.treatment_constraints.level.text()},
                                      {"rules", constraint_rules}};
  out["isolated_gap"] = Json{{"enabled", s.isolated_gap.enabled}, {"max_minutes", s.isolated_gap.max_minutes}};
  out["chair_balance"] = Json{{"enabled", s.chair_balance.enabled}, {"max_diff_minutes", s.chair_balance.max_diff_minutes}};
  out["keep_days"] = s.keep_days;
  out["done_on_desktop"] = s.done_on_desktop;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: settings_readback FILE\n";
    // Exit status 2 keeps a wrong call apart from a file that failed to load, which ends with 1.
    return 2;
  }
  try {
    // The object is printed only after everything has been loaded and built, so an exception on
    // the way leaves no half-written JSON on standard output.
    const sorune::Settings s = sorune::settings::load(argv[1]);
    Json pairs = Json::array();
    for (const auto& hours : s.open_hours) pairs.push_back(span(hours));
    Json groups = Json::array();
    for (const auto& g : s.chair_groups) groups.push_back(Json{{"role", g.role}, {"chairs", g.chairs}});
    Json alias = Json::object();
    for (const auto& [name, names] : s.staff_alias) alias[name] = names;
    // The lunch window is dereferenced only when it is set; otherwise an empty Json stands in, so
    // the key is there in both cases.
    Json out{
        {"clinic_name", s.clinic_name},
        {"open_hours", pairs},
        {"lunch_window", s.lunch_window ? span(*s.lunch_window) : Json()},
        {"slot_min", s.slot_min},
        {"max_treatment", s.max_treatment},
        {"max_counseling", s.max_counseling},
        {"counseling_rooms", s.counseling_rooms},
        {"chair_groups", groups},
        {"staff_alias", alias},
    };
    // update replaces keys of the same name. The two sets of keys do not overlap, so nothing from
    // above is lost; a new key must keep it that way.
    out.update(option_json(s));
    std::cout << sorune::json::dump_line(out) << "\n";
    return 0;
  } catch (const std::exception& e) {
    // The reason goes to standard output, where a caller already reads the result; the exit status
    // tells it from an object.
    std::cout << e.what() << "\n";
    return 1;
  }
}
