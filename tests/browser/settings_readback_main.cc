// settings_readback FILE: what sorune's settings reader makes of FILE, as one
// JSON object of the Settings fields (option objects with their fallbacks
// filled in). The browser test of the settings screen reads a saved file
// back through it. A file the reader refuses leaves its one line on standard
// output before the object; construction failures exit 1 with the reason.
#include <iostream>

#include "common/json.h"
#include "settings/sorune_settings.h"

int main(int argc, char** argv) {
  using sorune::Json;
  if (argc != 2) {
    std::cerr << "usage: settings_readback FILE\n";
    return 2;
  }
  try {
    const sorune::Settings s = sorune::settings::load(argv[1]);
    Json pairs = Json::array();
    for (const auto& [from, to] : s.open_hours) pairs.push_back(Json::array({from, to}));
    Json groups = Json::array();
    for (const auto& g : s.chair_groups) groups.push_back(Json{{"role", g.role}, {"chairs", g.chairs}});
    Json alias = Json::object();
    for (const auto& [name, names] : s.staff_alias) alias[name] = names;
    Json out{
        {"clinic_name", s.clinic_name},
        {"open_hours", pairs},
        {"lunch_window", s.lunch_window ? Json::array({s.lunch_window->first, s.lunch_window->second}) : Json()},
        {"slot_min", s.slot_min},
        {"max_treatment", s.max_treatment},
        {"max_counseling", s.max_counseling},
        {"counseling_rooms", s.counseling_rooms},
        {"chair_groups", groups},
        {"staff_alias", alias},
        {"shoshin_link", s.shoshin_link},
        {"required_staff", s.required_staff},
        {"staff_double_booking", s.staff_double_booking},
        {"closed_day_booking", s.closed_day_booking},
        {"chair_buffer", s.chair_buffer},
        {"treatment_minutes", s.treatment_minutes},
        {"treatment_constraints", s.treatment_constraints},
        {"isolated_gap", s.isolated_gap},
        {"chair_balance", s.chair_balance},
    };
    std::cout << sorune::json::dump_line(out) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cout << e.what() << "\n";
    return 1;
  }
}
