#include "settings/sorune_settings.h"

#include <iostream>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "platform/sorune_paths.h"
#include "settings/read_options.h"
#include "settings/setting_value.h"

namespace sorune {

namespace settings {

long long whole_number(const Json& v, const std::string& what) {
  if (auto n = internal::whole_number_of(v)) return *n;
  internal::refuse(internal::KeyPath(what), v, "整数で書いてください");
}

}  // namespace settings

const Json& DEFAULTS() {
  // The defaults are written once, in settings/defaults.json, which the build
  // puts into the program here and into the settings screen.
  static const Json defaults = Json::parse(settings::internal::kDefaultsJson);
  return defaults;
}

std::string SETTINGS_PATH() { return files::join(data_dir(), "医院設定.json"); }

namespace {

using settings::internal::KeyPath;
using settings::internal::refuse;

const Json* find(const Json& merged, const char* key) { return settings::internal::find(merged, key); }

const Json& require(const Json& merged, const char* key) {
  const Json* v = find(merged, key);
  if (!v) throw ValueError(std::string("設定「") + key + "」がありません");
  return *v;
}

// A pair [start, end] of clock times, the end after the start.
ClockSpan clock_span(const KeyPath& at, const Json& v) {
  if (!v.is_array() || v.size() != 2) refuse(at, v, "[\"9:00\", \"17:30\"] のような [始まり, 終わり] の組で書いてください");
  ClockSpan span;
  span.from_text = settings::internal::text(at.part("始まり"), v[0]);
  span.to_text = settings::internal::text(at.part("終わり"), v[1]);
  span.from = settings::internal::clock_minutes(at.part("始まり"), v[0]);
  span.to = settings::internal::clock_minutes(at.part("終わり"), v[1]);
  if (span.to <= span.from) refuse(at, v, "終わりを始まりより後の時刻にしてください");
  return span;
}

std::vector<ChairGroup> chair_groups_of(const Json& groups) {
  const KeyPath at("chair_groups");
  if (!groups.is_array()) refuse(at, groups, "「{ }」で囲んだグループを「[ ]」の中に並べて書いてください");
  std::vector<ChairGroup> out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const KeyPath entry = at.entry(i);
    const Json& g = groups[i];
    if (!g.is_object() || !g.contains("role") || !g.contains("chairs")) {
      refuse(entry, g, "role と chairs を持つ「{ }」のまとまりで書いてください");
    }
    out.push_back({settings::internal::text(entry.key("role"), g["role"]),
                   settings::internal::texts(entry.key("chairs"), g["chairs"])});
  }
  return out;
}

}  // namespace

Settings::Settings(const Json& merged) {
  namespace in = settings::internal;
  if (!merged.is_object()) throw ValueError("設定はオブジェクトではありません");
  if (const Json* v = find(merged, "clinic_name")) clinic_name = in::text(KeyPath("clinic_name"), *v);

  const Json& hours = require(merged, "open_hours");
  if (!hours.is_array()) refuse(KeyPath("open_hours"), hours, "[始まり, 終わり] の組を「[ ]」の中に並べて書いてください");
  for (std::size_t i = 0; i < hours.size(); ++i) open_hours.push_back(clock_span(KeyPath("open_hours").entry(i), hours[i]));

  if (const Json* v = find(merged, "lunch_window"); v && json::truthy(*v)) {
    lunch_window = clock_span(KeyPath("lunch_window"), *v);
  }

  // A slot of under one minute would make every slot walk endless; one
  // longer than a day fits no opening hours.
  slot_min = in::whole(KeyPath("slot_min"), require(merged, "slot_min"), 1, 24 * 60);
  max_treatment = in::whole(KeyPath("max_treatment"), require(merged, "max_treatment"), 0);
  max_counseling = in::whole(KeyPath("max_counseling"), require(merged, "max_counseling"), 0);

  if (const Json* v = find(merged, "counseling_rooms")) counseling_rooms = in::texts(KeyPath("counseling_rooms"), *v);

  chair_groups = chair_groups_of(require(merged, "chair_groups"));
  for (const ChairGroup& group : chair_groups) {
    for (const auto& c : group.chairs) treatment_chairs.push_back(c);
    auto& by_role = chairs_by_role[group.role];
    by_role.insert(by_role.end(), group.chairs.begin(), group.chairs.end());
  }

  if (const Json* v = find(merged, "staff_alias")) {
    const KeyPath at("staff_alias");
    for (auto it = in::object(at, *v).begin(); it != v->end(); ++it) {
      staff_alias[it.key()] = in::texts(at.key(it.key()), it.value());
    }
  }

  shoshin_link = in::read_shoshin_link(find(merged, "shoshin_link"));
  required_staff = in::read_required_staff(find(merged, "required_staff"));
  staff_double_booking = in::read_staff_double_booking(find(merged, "staff_double_booking"));
  closed_day_booking = in::read_closed_day_booking(find(merged, "closed_day_booking"));
  chair_buffer = in::read_chair_buffer(find(merged, "chair_buffer"));
  treatment_minutes = in::read_treatment_minutes(find(merged, "treatment_minutes"));
  treatment_constraints = in::read_treatment_constraints(find(merged, "treatment_constraints"));
  isolated_gap = in::read_isolated_gap(find(merged, "isolated_gap"));
  chair_balance = in::read_chair_balance(find(merged, "chair_balance"));

  if (const Json* v = find(merged, "keep_days")) keep_days = in::whole(KeyPath("keep_days"), *v, 0, KEEP_DAYS_MAX);
  if (const Json* v = find(merged, "done_on_desktop")) done_on_desktop = in::flag(KeyPath("done_on_desktop"), *v);
}

std::string Settings::open_hours_text() const {
  std::string out;
  for (std::size_t i = 0; i < open_hours.size(); ++i) {
    if (i) out += "／";
    out += open_hours[i].from_text + "～" + open_hours[i].to_text;
  }
  return out;
}

std::string Settings::lunch_window_text() const {
  if (!lunch_window) return "";
  return lunch_window->from_text + "〜" + lunch_window->to_text;
}

namespace settings {

namespace internal {

namespace {

// What the clinic can do about a settings file that cannot be used; the
// line it ends says already that the defaults apply meanwhile.
constexpr const char* kFixTheFile =
    "「sorune」フォルダの「sorune設定画面.html」で設定を作り直して保存するか、メモ帳などでファイルを直してください。";

// The merged map, or the problem that keeps the file from being used.
Json merge_file(const std::string& p, std::string* problem) {
  Json merged = DEFAULTS();
  // A missing file is no problem: the defaults come back with `problem` still empty, which the
  // callers take as success.
  if (!files::exists(p)) return merged;
  try {
    std::string data = files::read_all(p, 64u << 20);
    // A UTF-8 byte order mark is dropped before the text reaches the parser.
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
    Json parsed = json::parse(data, "医院設定.json ", kFixTheFile);
    if (!parsed.is_object()) {
      throw ValueError(std::string("医院設定.json の中身が「{」で始まっていません（設定は { と } で囲んで書きます）。") +
                       kFixTheFile);
    }
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
      // Keys beginning with an underscore are left out of the merge, so they can neither override
      // a default nor reach Settings.
      if (!it.key().empty() && it.key()[0] == '_') continue;
      // Replaces the whole value with no merging inside it: an open_hours list from the file takes
      // the place of the default list rather than adding to it.
      merged[it.key()] = it.value();
    }
  } catch (const std::exception& e) {
    *problem = e.what();
    // Fresh defaults rather than `merged`, so nothing from a failed reading can slip through.
    return DEFAULTS();
  }
  return merged;
}

}  // namespace

// The printed line is the only sign of a problem; the returned map does not tell a caller whether
// the defaults stand in for a broken file.
Json load_merged(const std::string& path) {
  std::string problem;
  Json merged = merge_file(path.empty() ? SETTINGS_PATH() : path, &problem);
  if (!problem.empty()) {
    // Standard output may be a terminal or another program reading the
    // report: the line stays one valid line whatever the file held.
    std::cout << "医院設定.json の読み込みに失敗したため初期値で動作します: "
              << safe_text::quote(problem, safe_text::MESSAGE_LIMIT) << std::endl;
  }
  return merged;
}

}  // namespace internal

// A value the constructor rejects throws out of here, since the catch in merge_file() covers only
// reading, parsing and merging.
Settings load(const std::string& path) { return Settings(internal::load_merged(path)); }

Reading read(const std::string& path) {
  Reading reading;
  Json merged = internal::merge_file(path.empty() ? SETTINGS_PATH() : path, &reading.problem);
  if (!reading.problem.empty()) return reading;
  try {
    // If the constructor throws, the optional stays empty, so a Reading holds either settings or a
    // problem and not both.
    reading.settings.emplace(merged);
  } catch (const std::exception& e) {
    // The constructor's messages say only what is wrong, so the advice on mending the file is
    // added here.
    reading.problem = std::string(e.what()) + "。" + internal::kFixTheFile;
  }
  return reading;
}

}  // namespace settings

const Settings& S() {
  // Initialised once even when threads arrive together, and not read again: a file saved later has
  // no effect on S() until the program restarts.
  static const Settings program_wide = [] {
    settings::Reading reading = settings::read();
    if (reading.settings) return std::move(*reading.settings);
    // Standard output may be a terminal or another program reading the
    // report: the line stays one valid line whatever the file held.
    std::cout << "医院設定.json の読み込みに失敗したため初期値で動作します: "
              << safe_text::quote(reading.problem, safe_text::MESSAGE_LIMIT) << std::endl;
    // DEFAULTS() must itself satisfy the constructor, or S() would throw here; keep the two in
    // step when adding a required key.
    return Settings(DEFAULTS());
  }();
  return program_wide;
}

}  // namespace sorune
