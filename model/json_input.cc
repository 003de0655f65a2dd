/*
 * Builds appointment records and shift schedules from JSON text. Both readers parse the whole
 * document first, then check the type of each level before going into it. Field and entry values
 * become text through text_of, and the two schedule forms share entries_of. The first wrong value
 * throws, so a caller never gets a partial result.
 */
#include "model/json_input.h"

#include <string>

#include "common/error.h"
#include "common/json.h"
#include "common/text.h"
#include "common/json.h"

namespace sorune {

namespace {

// Null gives the same empty text as a missing key; booleans, arrays and objects throw, with `what`
// naming the key.
std::string text_of(const Json& v, const std::string& what) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return json::dump_line(v);
  if (v.is_null()) return "";
  throw ValueError(what + " は文字か数で書いてください");
}

ShiftList entries_of(const Json& list, const std::string& where) {
  if (!list.is_array()) throw ValueError("シフト表の " + where + " は配列で書いてください");
  ShiftList out;
  for (const Json& e : list) {
    if (!e.is_object()) throw ValueError("シフト表の " + where + " の要素はオブジェクトで書いてください");
    // An entry lacking one of the four keys gets an empty text there; other keys are ignored.
    auto field = [&](const char* key) { return e.contains(key) ? text_of(e[key], key) : std::string(); };
    out.push_back({field("name"), field("role"), field("start"), field("end")});
  }
  return out;
}

}  // namespace

std::vector<AppointmentRecord> records_from_json(std::string_view json_text) {
  Json doc = json::parse(json_text, "予約一覧のJSON");
  if (!doc.is_array()) throw ValueError("予約一覧の JSON は予約の配列で書いてください");
  std::vector<AppointmentRecord> recs;
  for (const Json& item : doc) {
    if (!item.is_object()) throw ValueError("予約一覧の JSON の要素はオブジェクトで書いてください");
    AppointmentRecord r;
    for (auto it = item.begin(); it != item.end(); ++it) {
      // Tested before the field lookup, since the flag is not in OUT_FIELDS and r[...] would throw
      // on it.
      if (it.key() == kDateDoubtfulField) {
        r.date_doubtful = json::truthy(it.value());
      } else {
        r[it.key()] = text_of(it.value(), it.key());  // an unknown name throws
      }
    }
    recs.push_back(std::move(r));
  }
  return recs;
}

ShiftSchedule shift_from_json(std::string_view json_text) {
  Json doc = json::parse(json_text, "シフト表のJSON");
  if (!doc.is_object()) throw ValueError("シフト表の JSON はオブジェクトで書いてください");
  ShiftSchedule s;
  if (doc.contains("month")) s.month = text_of(doc["month"], "month");
  if (doc.contains("days")) {
    if (!doc["days"].is_object()) throw ValueError("シフト表の days は日付をキーにしたオブジェクトで書いてください");
    for (auto it = doc["days"].begin(); it != doc["days"].end(); ++it) {
      auto day = text::parse_int(it.key());
      // The day is not compared with `month`, so 31 passes in any month.
      if (!day || *day < 1 || *day > 31) throw ValueError("シフト表の days のキーは日にちで書いてください: " + it.key());
      s.days[static_cast<int>(*day)] = entries_of(it.value(), it.key());
    }
  }
  if (doc.contains("byDate")) {
    if (!doc["byDate"].is_object()) throw ValueError("シフト表の byDate は日付をキーにしたオブジェクトで書いてください");
    // Set even for an empty byDate object, which makes ShiftSchedule::empty() false.
    s.by_date.emplace();
    for (auto it = doc["byDate"].begin(); it != doc["byDate"].end(); ++it) {
      (*s.by_date)[it.key()] = entries_of(it.value(), it.key());
    }
  }
  return s;
}

}  // namespace sorune
