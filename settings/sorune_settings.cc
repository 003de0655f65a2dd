#include "settings/sorune_settings.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "common/text.h"
#include "platform/sorune_paths.h"

namespace sorune {

namespace settings {

long long whole_number(const Json& v, const std::string& what) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_unsigned()) {
    auto u = v.get<unsigned long long>();
    if (u <= static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return static_cast<long long>(u);
  }
  if (v.is_number_float()) {
    double d = std::trunc(v.get<double>());
    if (std::isfinite(d) && std::fabs(d) < 9e18) return static_cast<long long>(d);
  }
  if (v.is_string()) {
    if (auto n = text::parse_int(v.get_ref<const std::string&>())) return *n;
  }
  throw ValueError("設定「" + what + "」は整数ではありません: " +
                   safe_text::quote(v.dump(-1, ' ', false, Json::error_handler_t::replace)));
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

const Json* find(const Json& merged, const char* key) {
  auto it = merged.find(key);
  return it == merged.end() ? nullptr : &*it;
}

const Json& require(const Json& merged, const char* key) {
  const Json* v = find(merged, key);
  if (!v) throw ValueError(std::string("設定「") + key + "」がありません");
  return *v;
}

// A value as the file spells it, for the messages below.
std::string shown(const Json& v) {
  return "（今の値: " +
         safe_text::quote(v.dump(-1, ' ', false, Json::error_handler_t::replace), safe_text::MESSAGE_LIMIT) + "）";
}

std::string text_of(const Json& v, const std::string& what) {
  if (!v.is_string()) throw ValueError("設定「" + what + "」は文字列ではありません" + shown(v));
  return v.get<std::string>();
}

std::vector<std::string> texts_of(const Json& v, const std::string& what) {
  if (!v.is_array()) throw ValueError("設定「" + what + "」はリストではありません" + shown(v));
  std::vector<std::string> out;
  for (const Json& item : v) out.push_back(text_of(item, what));
  return out;
}

TimePair pair_of(const Json& v, const std::string& what) {
  if (!v.is_array() || v.size() != 2) throw ValueError("設定「" + what + "」は [開始, 終了] の組ではありません" + shown(v));
  return {text_of(v[0], what), text_of(v[1], what)};
}

int small_whole(const Json& v, const std::string& what) {
  long long n = settings::whole_number(v, what);
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
    throw ValueError("設定「" + what + "」の値が大きすぎます");
  }
  return static_cast<int>(n);
}

// An option object: the given keys, plus each fallback key the object lacks.
Json option(const Json& merged, const char* key, const Json& fallbacks) {
  const Json* v = find(merged, key);
  if (!v) return fallbacks;
  if (!v->is_object()) throw ValueError(std::string("設定「") + key + "」はオブジェクトではありません" + shown(*v));
  Json out = *v;
  for (auto it = fallbacks.begin(); it != fallbacks.end(); ++it) {
    if (!out.contains(it.key())) out[it.key()] = it.value();
  }
  return out;
}

}  // namespace

Settings::Settings(const Json& merged) {
  if (!merged.is_object()) throw ValueError("設定はオブジェクトではありません");
  if (const Json* v = find(merged, "clinic_name")) clinic_name = text_of(*v, "clinic_name");

  const Json& hours = require(merged, "open_hours");
  if (!hours.is_array()) throw ValueError("設定「open_hours」はリストではありません" + shown(hours));
  for (const Json& p : hours) open_hours.push_back(pair_of(p, "open_hours"));

  if (const Json* v = find(merged, "lunch_window"); v && json::truthy(*v)) lunch_window = pair_of(*v, "lunch_window");

  slot_min = small_whole(require(merged, "slot_min"), "slot_min");
  // A slot of under one minute would make every slot walk endless.
  if (slot_min < 1) throw ValueError("設定「slot_min」は1以上の分数にしてください(現在 " + std::to_string(slot_min) + ")");
  max_treatment = small_whole(require(merged, "max_treatment"), "max_treatment");
  max_counseling = small_whole(require(merged, "max_counseling"), "max_counseling");

  if (const Json* v = find(merged, "counseling_rooms")) counseling_rooms = texts_of(*v, "counseling_rooms");

  const Json& groups = require(merged, "chair_groups");
  if (!groups.is_array()) throw ValueError("設定「chair_groups」はリストではありません" + shown(groups));
  for (const Json& g : groups) {
    if (!g.is_object() || !g.contains("role") || !g.contains("chairs")) {
      throw ValueError("設定「chair_groups」の項目に role と chairs が必要です");
    }
    ChairGroup group{text_of(g["role"], "chair_groups.role"), texts_of(g["chairs"], "chair_groups.chairs")};
    for (const auto& c : group.chairs) treatment_chairs.push_back(c);
    auto& by_role = chairs_by_role[group.role];
    by_role.insert(by_role.end(), group.chairs.begin(), group.chairs.end());
    chair_groups.push_back(std::move(group));
  }

  if (const Json* v = find(merged, "staff_alias")) {
    if (!v->is_object()) throw ValueError("設定「staff_alias」はオブジェクトではありません" + shown(*v));
    for (auto it = v->begin(); it != v->end(); ++it) staff_alias[it.key()] = texts_of(it.value(), "staff_alias");
  }

  shoshin_link = option(merged, "shoshin_link", Json{{"enabled", false}});
  if (const Json* v = find(merged, "required_staff")) {
    if (!v->is_array()) throw ValueError("設定「required_staff」はリストではありません" + shown(*v));
    required_staff = *v;
  } else {
    required_staff = Json::array();
  }
  staff_double_booking = option(merged, "staff_double_booking",
                                Json{{"enabled", false}, {"level", "エラー"}, {"ignore_staff", Json::array()}});
  closed_day_booking = option(merged, "closed_day_booking", Json{{"enabled", false}, {"level", "エラー"}});
  chair_buffer = option(merged, "chair_buffer", Json{{"enabled", false}, {"minutes", 0}, {"level", "警告"}});
  treatment_minutes = option(merged, "treatment_minutes",
                             Json{{"enabled", false}, {"level", "警告"}, {"tolerance", 0}, {"rules", Json::array()}});
  treatment_constraints =
      option(merged, "treatment_constraints", Json{{"enabled", false}, {"level", "エラー"}, {"rules", Json::array()}});
  isolated_gap = option(merged, "isolated_gap", Json{{"enabled", false}, {"max_minutes", 30}});
  chair_balance = option(merged, "chair_balance", Json{{"enabled", false}, {"max_diff_minutes", 120}});
}

std::string Settings::open_hours_text() const {
  std::string out;
  for (std::size_t i = 0; i < open_hours.size(); ++i) {
    if (i) out += "／";
    out += open_hours[i].first + "～" + open_hours[i].second;
  }
  return out;
}

std::string Settings::lunch_window_text() const {
  if (!lunch_window) return "";
  return lunch_window->first + "〜" + lunch_window->second;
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
  if (!files::exists(p)) return merged;
  try {
    std::string data = files::read_all(p, 64u << 20);
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
    Json parsed = json::parse(data, "医院設定.json ", kFixTheFile);
    if (!parsed.is_object()) {
      throw ValueError(std::string("医院設定.json の中身が「{」で始まっていません（設定は { と } で囲んで書きます）。") +
                       kFixTheFile);
    }
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
      if (!it.key().empty() && it.key()[0] == '_') continue;
      merged[it.key()] = it.value();
    }
  } catch (const std::exception& e) {
    *problem = e.what();
    return DEFAULTS();
  }
  return merged;
}

}  // namespace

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

Settings load(const std::string& path) { return Settings(internal::load_merged(path)); }

Reading read(const std::string& path) {
  Reading reading;
  Json merged = internal::merge_file(path.empty() ? SETTINGS_PATH() : path, &reading.problem);
  if (!reading.problem.empty()) return reading;
  try {
    reading.settings.emplace(merged);
  } catch (const std::exception& e) {
    reading.problem = std::string(e.what()) + "。" + internal::kFixTheFile;
  }
  return reading;
}

}  // namespace settings

const Settings& S() {
  static const Settings program_wide = [] {
    settings::Reading reading = settings::read();
    if (reading.settings) return std::move(*reading.settings);
    // Standard output may be a terminal or another program reading the
    // report: the line stays one valid line whatever the file held.
    std::cout << "医院設定.json の読み込みに失敗したため初期値で動作します: "
              << safe_text::quote(reading.problem, safe_text::MESSAGE_LIMIT) << std::endl;
    return Settings(DEFAULTS());
  }();
  return program_wide;
}

}  // namespace sorune
