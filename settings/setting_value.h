// How one value of the settings file is read: the value rules every key
// shares (the switch truth test, the whole-number conversion, texts, lists,
// clock times, levels), each refusing a value it cannot use with a
// ValueError that names the key path, the value as the file writes it and
// what is expected there.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "settings/severity.h"

namespace sorune::settings::internal {

// Where a value sits in the settings file, as a failure names it: the
// dotted key path in brackets, then the place inside its list, as in
// 「chair_buffer.minutes」, 「open_hours」の1番目の終わり,
// 「treatment_minutes.rules」の2番目の「minutes」.
class KeyPath {
 public:
  explicit KeyPath(std::string top_key) : key_(std::move(top_key)) {}

  // A member of the object here.
  KeyPath key(std::string_view name) const;
  // The entry `index` (from 0) of the list here; named from 1.
  KeyPath entry(std::size_t index) const;
  // A part with a name of its own, such as the start of a pair.
  KeyPath part(std::string_view name) const;

  // The whole place, brackets included.
  std::string text() const { return "「" + key_ + "」" + place_; }

 private:
  KeyPath(std::string key, std::string place) : key_(std::move(key)), place_(std::move(place)) {}

  std::string key_;    // dotted, up to the first list entry
  std::string place_;  // inside that entry
};

// Throws ValueError: 設定{at}は{advice}（今の値: {value}）.
[[noreturn]] void refuse(const KeyPath& at, const Json& value, std::string_view advice);

// The member `key` of an object, or null when it has none.
const Json* find(const Json& object, std::string_view key);

// The value itself when it is an object.
const Json& object(const KeyPath& at, const Json& value);

// A JSON text.
std::string text(const KeyPath& at, const Json& value);

// A name-like text: a JSON text as it is, or a number written in decimal.
std::string name_text(const KeyPath& at, const Json& value);

// A list of JSON texts.
std::vector<std::string> texts(const KeyPath& at, const Json& value);

// A list that the switch truth test may switch off: off (false, null, 0,
// "", [], {}) gives no entries; otherwise a list of name-like texts.
std::vector<std::string> switched_names(const KeyPath& at, const Json& value);

// The whole-number conversion (numbers lose their fraction toward zero,
// booleans give 1 and 0, a text must spell a signed whole decimal number),
// or absent for any other value.
std::optional<long long> whole_number_of(const Json& value);

// The whole-number conversion, then a range check: min <= n <= max.
int whole(const KeyPath& at, const Json& value, int min, int max = std::numeric_limits<int>::max());

// A yes-or-no choice written as true or false, nothing else: for a choice
// where taking a stray text for "on" would do harm (the text "false" is on
// by the switch truth test).
bool flag(const KeyPath& at, const Json& value);

// A level: the text the findings carry, exactly as written.
Severity level(const KeyPath& at, const Json& value);

// A clock time text, H:MM or HH:MM between 0:00 and 24:00, as minutes
// since midnight (surrounding spaces and full-width digits are read as the
// appointment times are).
int clock_minutes(const KeyPath& at, const Json& value);

}  // namespace sorune::settings::internal
