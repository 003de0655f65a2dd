/*
 * Turns the JSON value of each option into its plain struct. Each reader takes a pointer that is
 * null when the settings lack the option, and then returns the fallbacks, with the option off or
 * the list empty. Option does the common work for the options written as objects, while
 * required_staff is a list and is walked directly. A KeyPath goes along with the values handed to
 * the checking helpers, so that they know which key they are reading.
 */
#include "settings/read_options.h"

#include <algorithm>

#include "settings/setting_value.h"

namespace sorune::settings::internal {

namespace {

// One option object being read: its members by key, each key path named
// under the option's own key. Keys it does not know stay unread.
class Option {
 public:
  // at_ is declared before value_ and so is ready when object() receives it. Option keeps only a
  // pointer into the JSON, which must outlive it.
  Option(const char* key, const Json* value) : at_(key), value_(value ? &object(at_, *value) : nullptr) {}

  // A missing option and a missing key both give null, so the readers below need just one test for
  // their fallback.
  const Json* get(const char* key) const { return value_ ? internal::find(*value_, key) : nullptr; }
  KeyPath at(const char* key) const { return at_.key(key); }

  // The switch truth test of `enabled`; a missing key is off.
  bool enabled() const {
    const Json* v = get("enabled");
    return v && json::truthy(*v);
  }
  Severity level(Severity fallback) const {
    const Json* v = get("level");
    // The qualifier is needed: inside the class, the plain name would find this member function
    // and not the free one.
    return v ? internal::level(at("level"), *v) : fallback;
  }
  // A name-like member; the empty text when missing.
  std::string name(const char* key) const {
    const Json* v = get(key);
    return v ? name_text(at(key), *v) : "";
  }
  int minutes(const char* key, int fallback) const {
    const Json* v = get(key);
    // Only a missing key takes the fallback; a null that is written out goes to whole() like any
    // other value.
    return v ? whole(at(key), *v, 0) : fallback;
  }
  // The rule objects of `rules`: none when it is missing or switched off.
  std::vector<std::pair<KeyPath, const Json*>> rules() const {
    std::vector<std::pair<KeyPath, const Json*>> out;
    const Json* v = get("rules");
    // Tested before the shape, so a value that counts as off means no rules, even when it is not a
    // list, and is not refused.
    if (!v || !json::truthy(*v)) return out;
    if (!v->is_array()) refuse(at("rules"), *v, "「{ }」で囲んだルールを「[ ]」の中に並べて書いてください");
    for (std::size_t i = 0; i < v->size(); ++i) {
      KeyPath rule = at("rules").entry(i);
      // Each rule travels with its own path, including its index, so that its members can be named
      // exactly. The pointers lead into the JSON and hold only as long as it does.
      out.push_back({rule, &object(rule, (*v)[i])});
    }
    return out;
  }

 private:
  KeyPath at_;
  const Json* value_;
};

// A name-like member of an object; the empty text when it has none.
std::string name_in(const KeyPath& at, const Json& object, const char* key) {
  const Json* v = find(object, key);
  return v ? name_text(at.key(key), *v) : "";
}

}  // namespace

ShoshinLink read_shoshin_link(const Json* value) {
  const Option o("shoshin_link", value);
  ShoshinLink out;
  out.enabled = o.enabled();
  out.outer_role = o.name("outer_role");
  out.inner_role = o.name("inner_role");
  out.keyword = o.name("keyword");
  return out;
}

// Every entry is kept in the order written, also one with an empty name or an unknown weekday;
// what such an entry means is left to the reader of the struct.
std::vector<RequiredStaff> read_required_staff(const Json* value) {
  std::vector<RequiredStaff> out;
  if (!value) return out;
  const KeyPath at("required_staff");
  if (!value->is_array()) refuse(at, *value, "「{ }」で囲んだ人を「[ ]」の中に並べて書いてください");
  for (std::size_t i = 0; i < value->size(); ++i) {
    const KeyPath entry = at.entry(i);
    const Json& person = object(entry, (*value)[i]);
    RequiredStaff r;
    r.name = name_in(entry, person, "name");
    r.role = name_in(entry, person, "role");
    if (const Json* day = find(person, "weekday")) {
      // A text that is none of the seven letters never matches a day.
      r.weekday = text(entry.key("weekday"), *day);
      auto it = std::find(WEEKDAY_JP.begin(), WEEKDAY_JP.end(), r.weekday);
      // The place in WEEKDAY_JP is the number: "水" gives 2. Without a match, or without the key,
      // the -1 of the struct stays.
      if (it != WEEKDAY_JP.end()) r.weekday_number = static_cast<int>(it - WEEKDAY_JP.begin());
    }
    out.push_back(std::move(r));
  }
  return out;
}

StaffDoubleBooking read_staff_double_booking(const Json* value) {
  const Option o("staff_double_booking", value);
  StaffDoubleBooking out;
  out.enabled = o.enabled();
  // The fallback passed here decides the level of an option without one, since it overwrites the
  // struct's initial value; a new default has to be changed in both places.
  out.level = o.level(Severity::error());
  if (const Json* v = o.get("ignore_staff")) out.ignore_staff = switched_names(o.at("ignore_staff"), *v);
  return out;
}

ClosedDayBooking read_closed_day_booking(const Json* value) {
  const Option o("closed_day_booking", value);
  return {o.enabled(), o.level(Severity::error())};
}

ChairBuffer read_chair_buffer(const Json* value) {
  const Option o("chair_buffer", value);
  // The values are matched to the struct's fields by position, so the order here must follow the
  // order of declaration in ChairBuffer.
  return {o.enabled(), o.minutes("minutes", 0), o.level(Severity::warning())};
}

TreatmentMinutes read_treatment_minutes(const Json* value) {
  const Option o("treatment_minutes", value);
  TreatmentMinutes out;
  out.enabled = o.enabled();
  out.level = o.level(Severity::warning());
  out.tolerance = o.minutes("tolerance", 0);
  // The rules are read whether or not the option is enabled, so their values pass through the same
  // checks while it is switched off.
  for (const auto& [at, rule] : o.rules()) {
    MinutesRule r;
    r.keyword = name_in(at, *rule, "keyword");
    // A rule without minutes (or with null) still claims its bookings.
    const Json* minutes = find(*rule, "minutes");
    if (minutes && !minutes->is_null()) r.minutes = whole(at.key("minutes"), *minutes, 0);
    out.rules.push_back(std::move(r));
  }
  return out;
}

TreatmentConstraints read_treatment_constraints(const Json* value) {
  const Option o("treatment_constraints", value);
  TreatmentConstraints out;
  out.enabled = o.enabled();
  out.level = o.level(Severity::error());
  for (const auto& [at, rule] : o.rules()) {
    ConstraintRule r;
    // Plain references stand in for the structured bindings, which a lambda could not capture
    // before C++20.
    const KeyPath& rule_at = at;
    const Json& fields = *rule;
    r.keyword = name_in(rule_at, fields, "keyword");
    auto list = [&](const char* key) {
      const Json* v = find(fields, key);
      // A missing key gives an empty list, which switches that one test off and leaves the rule's
      // other two as they are.
      return v ? switched_names(rule_at.key(key), *v) : std::vector<std::string>{};
    };
    r.allowed_chairs = list("allowed_chairs");
    r.allowed_staff = list("allowed_staff");
    r.allowed_roles = list("allowed_roles");
    out.rules.push_back(std::move(r));
  }
  return out;
}

IsolatedGap read_isolated_gap(const Json* value) {
  const Option o("isolated_gap", value);
  return {o.enabled(), o.minutes("max_minutes", 30)};
}

ChairBalance read_chair_balance(const Json* value) {
  const Option o("chair_balance", value);
  // The 120 applies when the key or the whole option is missing; in the second case enabled is
  // false as well.
  return {o.enabled(), o.minutes("max_diff_minutes", 120)};
}

}  // namespace sorune::settings::internal
