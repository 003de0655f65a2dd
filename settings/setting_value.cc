#include "settings/setting_value.h"

#include <cmath>

#include "common/error.h"
#include "common/safe_text.h"
#include "common/text.h"

namespace sorune::settings::internal {

KeyPath KeyPath::key(std::string_view name) const {
  if (place_.empty()) return {key_ + "." + std::string(name), ""};
  return {key_, place_ + "の「" + std::string(name) + "」"};
}

KeyPath KeyPath::entry(std::size_t index) const {
  return {key_, place_ + "の" + std::to_string(index + 1) + "番目"};
}

KeyPath KeyPath::part(std::string_view name) const { return {key_, place_ + "の" + std::string(name)}; }

void refuse(const KeyPath& at, const Json& value, std::string_view advice) {
  throw ValueError("設定" + at.text() + "は" + std::string(advice) + "（今の値: " +
                   safe_text::quote(json::dump_line(value)) + "）");
}

const Json* find(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

const Json& object(const KeyPath& at, const Json& value) {
  if (!value.is_object()) refuse(at, value, "「{ }」で囲んだまとまりで書いてください");
  return value;
}

std::string text(const KeyPath& at, const Json& value) {
  if (!value.is_string()) refuse(at, value, "「\" \"」で囲んだ文字で書いてください");
  return value.get<std::string>();
}

std::string name_text(const KeyPath& at, const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // A number stands for the text of its digits, as a keyword 123 does.
  if (value.is_number()) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  refuse(at, value, "「\" \"」で囲んだ文字で書いてください");
}

std::vector<std::string> texts(const KeyPath& at, const Json& value) {
  if (!value.is_array()) refuse(at, value, "「[ ]」で囲んだ文字の並びで書いてください");
  std::vector<std::string> out;
  for (std::size_t i = 0; i < value.size(); ++i) out.push_back(text(at.entry(i), value[i]));
  return out;
}

std::vector<std::string> switched_names(const KeyPath& at, const Json& value) {
  std::vector<std::string> out;
  if (!json::truthy(value)) return out;
  if (!value.is_array()) refuse(at, value, "「[ ]」で囲んだ文字の並びで書いてください");
  for (std::size_t i = 0; i < value.size(); ++i) out.push_back(name_text(at.entry(i), value[i]));
  return out;
}

std::optional<long long> whole_number_of(const Json& v) {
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
  if (v.is_string()) return text::parse_int(v.get_ref<const std::string&>());
  return std::nullopt;
}

int whole(const KeyPath& at, const Json& value, int min, int max) {
  const std::optional<long long> n = whole_number_of(value);
  const std::string range = max == std::numeric_limits<int>::max()
                                ? std::to_string(min) + "以上の整数"
                                : std::to_string(min) + "以上" + std::to_string(max) + "以下の整数";
  if (!n) refuse(at, value, range + "で書いてください");
  if (*n < min || *n > max) {
    refuse(at, value, (*n > max ? "大きすぎます。" + std::to_string(max) + "以下の整数" : range) + "にしてください");
  }
  return static_cast<int>(*n);
}

bool flag(const KeyPath& at, const Json& value) {
  if (!value.is_boolean()) refuse(at, value, "true か false で書いてください（引用符「\" \"」はつけません）");
  return value.get<bool>();
}

Severity level(const KeyPath& at, const Json& value) {
  if (!value.is_string()) refuse(at, value, "「エラー」「警告」「注意」のような文字で書いてください");
  return Severity::from_text(value.get_ref<const std::string&>());
}

int clock_minutes(const KeyPath& at, const Json& value) {
  constexpr const char* kAdvice = "「9:00」や「17:30」の形の時刻（0:00〜24:00）で書いてください";
  if (!value.is_string()) refuse(at, value, kAdvice);
  const std::string& t = value.get_ref<const std::string&>();
  const std::size_t colon = t.find(':');
  if (colon == std::string::npos || t.find(':', colon + 1) != std::string::npos) refuse(at, value, kAdvice);
  const std::optional<long long> h = text::parse_int(std::string_view(t).substr(0, colon));
  const std::optional<long long> m = text::parse_int(std::string_view(t).substr(colon + 1));
  if (!h || !m || *h < 0 || *m < 0 || *m > 59 || *h * 60 + *m > 24 * 60) refuse(at, value, kAdvice);
  return static_cast<int>(*h * 60 + *m);
}

}  // namespace sorune::settings::internal
