/*
 * Keeps the per-day results of past checks in one JSON file and merges new results into it.
 * Writing goes from CheckHistory through history_text to the file; reading goes through
 * parse_history, day_of, finding_of and booking_of, where one bad element rejects the whole file.
 * A rejected file is renamed out of the way rather than overwritten. record_check does its read,
 * merge and write under the lock file, while read_history takes that lock only after it has met a
 * damaged file.
 */
#include "watcher/check_history.h"

#include <cctype>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "common/json.h"
#include "platform/file_lock.h"
#include "platform/file_move.h"
#include "watcher/watch_log.h"

namespace sorune {

namespace {

constexpr int kVersion = 1;

// "YYYY-MM-DD HH:MM:SS": the form that sorts as the times do.
bool is_time_text(std::string_view t) {
  // A 'd' stands for one digit and every other character for itself. Only the shape is tested, so
  // "9999-99-99 99:99:99" passes. The fixed width is what lets with_check compare times as plain
  // text.
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (t.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // The cast is needed because std::isdigit is undefined for negative values, which bytes of
    // non-ASCII text can be where char is signed.
    const bool digit = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
    if (kShape[i] == 'd' ? !digit : t[i] != kShape[i]) return false;
  }
  return true;
}

// Absent for a name not in CATEGORIES, which makes finding_of fail and so the whole history count
// as damaged. Renaming a category therefore makes files holding the old name unreadable.
std::optional<Category> category_named(std::string_view name) {
  for (const CategoryRow& row : CATEGORIES) {
    if (row.name == name) return row.category;
  }
  return std::nullopt;
}

// The issue's day is not written: it is the key the finding's record stands under, and finding_of
// puts it back from there.
Json finding_json(const RecordedFinding& f) {
  Json bookings = Json::array();
  for (const BookingRef& b : f.issue.bookings) {
    // The fields carry no names, so their order here has to stay the order in which booking_of
    // takes them out.
    bookings.push_back(Json::array({b.start, b.end, b.chair, b.staff, b.patient_no, b.name}));
  }
  return Json{{"key", f.key},
              {"level", f.issue.level.text()},
              {"category", category_name(f.issue.category)},
              {"message", f.issue.message},
              {"bookings", std::move(bookings)}};
}

// Null both when the member is missing and when it is not a string. The pointer leads into `obj`,
// so it holds only while that object lives unchanged.
const std::string* text_member(const Json& obj, const char* name) {
  auto it = obj.find(name);
  return it != obj.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<BookingRef> booking_of(const Json& b) {
  // Exactly six elements, so the indexes 0 to 5 below are in range.
  if (!b.is_array() || b.size() != 6) return std::nullopt;
  for (const Json& field : b) {
    if (!field.is_string()) return std::nullopt;
  }
  return BookingRef{b[0].get<std::string>(), b[1].get<std::string>(), b[2].get<std::string>(),
                    b[3].get<std::string>(), b[4].get<std::string>(), b[5].get<std::string>()};
}

std::optional<RecordedFinding> finding_of(const Json& f, const std::string& day) {
  if (!f.is_object()) return std::nullopt;
  const std::string* key = text_member(f, "key");
  const std::string* level = text_member(f, "level");
  const std::string* category = text_member(f, "category");
  const std::string* message = text_member(f, "message");
  auto bookings = f.find("bookings");
  if (!key || !level || !category || !message || bookings == f.end() || !bookings->is_array()) return std::nullopt;
  std::optional<Category> cat = category_named(*category);
  if (!cat) return std::nullopt;
  // The level has no test of its own here: if from_text throws, the catch in parse_history turns
  // that into a damaged file.
  RecordedFinding out{*key, Issue{Severity::from_text(*level), *cat, *message, day, {}}};
  for (const Json& b : *bookings) {
    std::optional<BookingRef> ref = booking_of(b);
    if (!ref) return std::nullopt;
    out.issue.bookings.push_back(std::move(*ref));
  }
  return out;
}

std::optional<DayRecord> day_of(const Json& d, const std::string& day) {
  if (!d.is_object()) return std::nullopt;
  const std::string* at = text_member(d, "checked_at");
  const std::string* page = text_member(d, "page");
  auto findings = d.find("findings");
  // The time is tested here because with_check later orders records by comparing this text.
  if (!at || !is_time_text(*at) || !page || findings == d.end() || !findings->is_array()) return std::nullopt;
  DayRecord out{*at, *page, {}};
  for (const Json& f : *findings) {
    std::optional<RecordedFinding> finding = finding_of(f, day);
    if (!finding) return std::nullopt;
    out.findings.push_back(std::move(*finding));
  }
  return out;
}

std::string history_path(const std::string& base) { return files::join(base, HISTORY_FILE_NAME); }

// Outcome of reading the file: its history, none at all, or damaged.
struct OnDisk {
  bool damaged = false;
  CheckHistory history;
};

// A missing file gives an empty history that is not damaged. A read that throws and a text that
// does not parse both give damaged with an empty history.
OnDisk read_file(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(files::to_path(path), ec)) return {};
  try {
    std::optional<CheckHistory> h = parse_history(files::read_all(path, HISTORY_MAX_BYTES));
    if (h) return {false, std::move(*h)};
  } catch (...) {
  }
  return {true, {}};
}

// Moves a damaged history out of the way under a name of its own and says
// so in the log; the next read finds no file and starts afresh.
void set_aside(const std::string& base, TimePoint now) {
  const std::string from = history_path(base);
  // Only a taken name leads to another try: the second attempt ends in "_2.json", the last in
  // "_99.json". Any other result is logged and ends the loop. The function returns nothing, so
  // record_check reads the file again to learn whether it has gone.
  for (int n = 1; n <= 99; ++n) {
    const std::string name = ".check_history_壊れていた_" + file_stamp(now) + (n == 1 ? "" : "_" + std::to_string(n)) +
                             ".json";
    std::error_code ec;
    const platform::FileTrouble t = platform::rename_no_replace(from, files::join(base, name), ec);
    if (t == platform::FileTrouble::exists) continue;
    try {
      if (t == platform::FileTrouble::none) {
        log("チェックの記録「" + std::string(HISTORY_FILE_NAME) + "」が壊れていたため「" + name +
            "」として残し、記録を新しく始めます（今回は前回との比較なし）");
      } else {
        log("チェックの記録「" + std::string(HISTORY_FILE_NAME) + "」が壊れていて、別の名前にもできません（" +
            ec.message() + "）。今回は前回との比較なしでチェックします");
      }
    } catch (...) {
    }
    return;
  }
}

std::optional<platform::FileLock> take_lock(const std::string& base) {
  const std::string lock_path = files::join(base, HISTORY_LOCK_NAME);
  try {
    // Built in place inside the optional, so the caller holds the lock for as long as it keeps the
    // returned value.
    return std::optional<platform::FileLock>(std::in_place, lock_path, platform::LockWait::until_free);
  } catch (const std::system_error& e) {
    throw FileError("チェックの記録の順番待ちの目印「" + log_value(lock_path) + "」を作れません（" + e.code().message() + "）");
  }
}

}  // namespace

std::string history_text(const CheckHistory& history) {
  Json days = Json::object();
  for (const auto& [day, record] : history) {
    Json findings = Json::array();
    for (const RecordedFinding& f : record.findings) findings.push_back(finding_json(f));
    days[day] = Json{{"checked_at", record.checked_at}, {"page", record.page}, {"findings", std::move(findings)}};
  }
  return json::dump_line(Json{{"version", kVersion}, {"days", std::move(days)}});
}

std::optional<CheckHistory> parse_history(std::string_view bytes) {
  // Tested before parsing, since a JSON parser may skip a leading mark silently. The position 0
  // makes rfind look at the start only.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return std::nullopt;
  try {
    const Json doc = json::parse(bytes);
    if (!doc.is_object()) return std::nullopt;
    auto version = doc.find("version");
    auto days = doc.find("days");
    if (version == doc.end() || *version != kVersion || days == doc.end() || !days->is_object()) return std::nullopt;
    CheckHistory out;
    for (auto it = days->begin(); it != days->end(); ++it) {
      // One unreadable day gives up the whole history, so a partly read one is never merged and
      // written back over the file.
      std::optional<DayRecord> record = day_of(it.value(), it.key());
      if (!record) return std::nullopt;
      out[it.key()] = std::move(*record);
    }
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

CheckHistory with_check(CheckHistory history, const CheckHistory& check, std::string_view keep_from) {
  for (const auto& [day, record] : check) {
    auto it = history.find(day);
    // An equal time counts as newer: a stored check of 10:00:05 is replaced by one of 10:00:05 or
    // 10:00:06, but kept against one of 10:00:04.
    if (it == history.end() || it->second.checked_at <= record.checked_at) history[day] = record;
  }
  // Runs after the merge, so the records just put in are held to the same limit.
  std::erase_if(history, [&](const auto& entry) { return entry.second.checked_at < keep_from; });
  return history;
}

// The first read takes no lock, so a readable or missing file costs no waiting. If the lock cannot
// be taken, the damaged file stays in place and the caller still gets an empty history.
CheckHistory read_history(const std::string& base, TimePoint now) {
  OnDisk on_disk = read_file(history_path(base));
  if (!on_disk.damaged) return std::move(on_disk.history);
  try {
    // Set aside under the lock, and only when it is still damaged: another
    // process may have just written a good one.
    std::optional<platform::FileLock> lock = take_lock(base);
    on_disk = read_file(history_path(base));
    if (!on_disk.damaged) return std::move(on_disk.history);
    set_aside(base, now);
  } catch (...) {
  }
  return {};
}

// The lock is held until the function returns. Without it, two processes could both read the old
// file, and the later write would drop the other's record.
void record_check(const std::string& base, const CheckHistory& check, TimePoint now, int keep_days) {
  std::optional<platform::FileLock> lock = take_lock(base);
  OnDisk on_disk = read_file(history_path(base));
  if (on_disk.damaged) {
    set_aside(base, now);
    // After a successful rename this finds no file and gives an empty, undamaged history, so the
    // check starts a new one.
    on_disk = read_file(history_path(base));
  }
  // A file that could not be set aside is not written over either.
  if (on_disk.damaged) throw FileError("チェックの記録「" + std::string(HISTORY_FILE_NAME) + "」が壊れていて、書き直せません");
  // The empty text sorts before every time: nothing is old enough to go.
  const std::string keep_from = keep_days > 0 ? log_time_text(now - std::chrono::days(keep_days)) : "";
  files::write_all(history_path(base), history_text(with_check(std::move(on_disk.history), check, keep_from)));
}

}  // namespace sorune
