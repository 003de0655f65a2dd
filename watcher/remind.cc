/*
 * Decides at the end of a watch pass whether today's reminder is due, and shows it at most once
 * per settled day. The day's key in the watcher's state carries that memory from one pass to the
 * next. Early hours leave the day open, a processed file or a closed day settles it silently, and
 * otherwise the page is written, opened and then settled.
 */
#include "watcher/remind.h"

#include <optional>

#include "common/files.h"
#include "platform/sorune_paths.h"
#include "report/page_file.h"
#include "watcher/remind_scope.h"
#include "watcher/reminder_page.h"
#include "watcher/watch_log.h"

namespace sorune {

namespace {

// A missing key or a value that is not a boolean counts as unsettled, so get is never asked for
// the wrong type.
bool is_settled(const Json& state, const std::string& key) {
  auto it = state.find(key);
  return it != state.end() && it->is_boolean() && it->get<bool>();
}

// Compares text, so last_run must have exactly the form iso_date gives.
bool processed_today(const Json& state, const std::string& today_iso) {
  auto it = state.find("last_run");
  return it != state.end() && it->is_string() && it->get<std::string>() == today_iso;
}

void settle(Watcher& w, const std::string& key) {
  w.change_state(StateChange().set(key, true));
}

}  // namespace

std::string remind_key(std::chrono::year_month_day day) { return "remind_" + iso_date(day); }

void maybe_remind(Watcher& w) { maybe_remind(w, w.now()); }

void maybe_remind(Watcher& w, TimePoint now) {
  const Json& state = w.state();
  const LocalDayHour local = local_day_hour(now);
  const std::string today_iso = iso_date(local.date);
  const std::string key = remind_key(local.date);
  if (local.hour < REMIND_HOUR || is_settled(state, key)) return;
  if (processed_today(state, today_iso)) {
    settle(w, key);
    return;
  }
  // A schedule that cannot be read counts as none: the weekday rule decides.
  const std::optional<ShiftSchedule>& shift = w.shift().shift;
  if (!is_open_day(local.date, shift)) {
    settle(w, key);
    return;
  }
  w.refresh_settings();
  const ReminderScope s = choose_scope(local.date, shift);
  const std::string page = files::join(w.places().BASE, REMINDER_PAGE);
  // A failure here leaves the day unsettled: the next pass tries again.
  write_page(page, reminder_html(local.date, s.scope, s.end, s.subtitle));
  open_path(page);
  // Settled before the log line, so a failing log does not bring the page up again.
  settle(w, key);
  log("お知らせ表示: " + s.scope + "（" + today_iso + " 〜 " + iso_date(s.end) + "）");
}

}  // namespace sorune
