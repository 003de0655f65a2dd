// The clinic settings ("医院設定.json" over built-in defaults) that every
// check and page reads through one immutable Settings object.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "settings/check_options.h"

namespace sorune {

namespace settings {

// The whole-number conversion of a settings value: numbers lose their
// fraction toward zero, booleans give 1/0, a text must spell a signed whole
// decimal number. Anything else throws ValueError naming `what` and the
// value.
long long whole_number(const Json& value, const std::string& what);

}  // namespace settings

// The built-in defaults, in the order the initial settings file lists them.
const Json& DEFAULTS();

// Path of the settings file in the data folder.
std::string SETTINGS_PATH();

// File name of the settings screen, a page beside the settings file.
inline constexpr const char* SETTINGS_SCREEN = "sorune設定画面.html";

// The days kept when the file does not say, and the most a file may say
// (ten years).
inline constexpr int KEEP_DAYS_DEFAULT = 90;
inline constexpr int KEEP_DAYS_MAX = 3650;

struct ChairGroup {
  std::string role;
  std::vector<std::string> chairs;
};

// A span of clock times of the settings (an opening pair, the lunch
// window): minutes since midnight for the checks, and the texts as the file
// writes them for the pages.
struct ClockSpan {
  int from = 0;
  int to = 0;  // after `from`
  std::string from_text;
  std::string to_text;

  bool operator==(const ClockSpan&) const = default;
};

class Settings {
 public:
  // Builds from a merged map, reading and checking every key it knows: a
  // missing required key, or any value of the wrong type or shape or out of
  // its range (a time that is no clock time, a rule that is no object...),
  // throws ValueError naming the key path, the value and what is expected.
  explicit Settings(const Json& merged);

  // "09:00～17:30" per opening pair, joined by "／".
  std::string open_hours_text() const;
  // "11:30〜14:30", or "" without a lunch window.
  std::string lunch_window_text() const;

  std::string clinic_name;
  std::vector<ClockSpan> open_hours;
  std::optional<ClockSpan> lunch_window;
  int slot_min = 0;  // 1 to 1440
  int max_treatment = 0;
  int max_counseling = 0;
  std::vector<std::string> counseling_rooms;
  std::vector<ChairGroup> chair_groups;
  std::vector<std::string> treatment_chairs;
  std::map<std::string, std::vector<std::string>> chairs_by_role;
  std::map<std::string, std::vector<std::string>> staff_alias;
  ShoshinLink shoshin_link;
  std::vector<RequiredStaff> required_staff;
  StaffDoubleBooking staff_double_booking;
  ClosedDayBooking closed_day_booking;
  ChairBuffer chair_buffer;
  TreatmentMinutes treatment_minutes;
  TreatmentConstraints treatment_constraints;
  IsolatedGap isolated_gap;
  ChairBalance chair_balance;
  // How many days sorune keeps the pages it wrote and the exports it filed
  // (0 to KEEP_DAYS_MAX; 0 keeps everything). See settings/retention_period.h.
  int keep_days = KEEP_DAYS_DEFAULT;
  // Whether 済み and エラー stay in the drop folder on the desktop even when
  // the desktop lies in a folder a sync client uploads.
  bool done_on_desktop = false;
};

namespace settings {

// The settings of the file at `path` (default SETTINGS_PATH()) over the
// defaults. Never fails for the file's content: an unreadable or malformed
// file prints one line to standard output and the defaults apply in full.
// Fails only when the merged values cannot be built into Settings.
Settings load(const std::string& path = "");

// What reading the settings file gave: its settings, or why they cannot be
// used (the file cannot be read, the JSON is broken, or a value is one the
// settings reject), in plain Japanese with the place or the key.
struct Reading {
  std::optional<Settings> settings;  // absent when the file cannot be used
  std::string problem;               // empty when it can
};

// Reads the file at `path` (default SETTINGS_PATH()) over the defaults,
// without falling back: where load() would use the defaults or fail, this
// gives the problem. No file gives the defaults. Never throws for the
// file's content.
Reading read(const std::string& path = "");

namespace internal {

// The merged map that load() builds its Settings from.
Json load_merged(const std::string& path = "");

// The text of settings/defaults.json, which the build writes into the
// program: the one copy of the defaults.
extern const char kDefaultsJson[];

}  // namespace internal

}  // namespace settings

// The program-wide settings, loaded from the default path on first use.
// Settings the file gives that cannot be built fall back to the defaults
// (with the line load() prints), so that no run mode ends over them; a
// program that shows pages reads the file itself (LiveSettings) and says so.
const Settings& S();

}  // namespace sorune
