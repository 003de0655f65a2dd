#include "watcher/remind.h"

#include <optional>

#include "common/files.h"
#include "import/parse_shift.h"
#include "platform/sorune_paths.h"
#include "report/page_file.h"
#include "watcher/process.h"
#include "watcher/remind_scope.h"
#include "watcher/reminder_page.h"
#include "watcher/watch_patrol.h"

namespace sorune {

namespace {

bool is_settled(const Json& state, const std::string& key) {
  auto it = state.find(key);
  return it != state.end() && it->is_boolean() && it->get<bool>();
}

bool processed_today(const Json& state, const std::string& today_iso) {
  auto it = state.find("last_run");
  return it != state.end() && it->is_string() && it->get<std::string>() == today_iso;
}

// The newest shift schedule on the desktop; absent when there is none or it
// cannot be read, and the weekday rule decides instead.
std::optional<ShiftSchedule> desktop_shift() {
  std::optional<std::string> path = newest("*勤務予定表*.pdf");
  if (!path) return std::nullopt;
  try {
    return parse_shift(*path);
  } catch (...) {
    return std::nullopt;
  }
}

void settle(Json& state, const std::string& key) {
  state[key] = true;
  save_state(state);
}

}  // namespace

std::string remind_key(std::chrono::year_month_day day) { return "remind_" + iso_date(day); }

void maybe_remind(Json& state, TimePoint now) {
  const LocalDayHour local = local_day_hour(now);
  const std::string today_iso = iso_date(local.date);
  const std::string key = remind_key(local.date);
  if (local.hour < REMIND_HOUR || is_settled(state, key)) return;
  if (processed_today(state, today_iso)) {
    settle(state, key);
    return;
  }
  const std::optional<ShiftSchedule> shift = desktop_shift();
  if (!is_open_day(local.date, shift)) {
    settle(state, key);
    return;
  }
  const ReminderScope s = choose_scope(local.date, shift);
  const std::string page = files::join(places().BASE, REMINDER_PAGE);
  // A failure here leaves the day unsettled: the next pass tries again.
  write_page(page, reminder_html(local.date, s.scope, s.end, s.subtitle));
  open_path(page);
  settle(state, key);
  log("お知らせ表示: " + s.scope + "（" + today_iso + " 〜 " + iso_date(s.end) + "）");
}

}  // namespace sorune
