#include "watcher/watcher.h"

#include <thread>

#include "common/error.h"
#include "import/parse_shift.h"
#include "report/error_page.h"
#include "report/settings_notice.h"
#include "report/unknown_chairs.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"

namespace sorune {

namespace {

// The log's words for settings that cannot be used.
std::string unusable_line(const LiveSettings& live) {
  return std::string("医院設定.json を使えません（") +
         (live.on_defaults() ? "初期値の設定でチェックします" : "前に読み込めた設定のままチェックします") + "）: " +
         log_value(live.problem());
}

// A log line that cannot be written takes nothing else down with it.
void log_quietly(const std::string& line) {
  try {
    log(line);
  } catch (...) {
  }
}

// The last good copy of the settings that could not be kept, said once per
// reading of the file.
void log_backup_problem(const LiveSettings& live) {
  if (live.backup_problem().empty()) return;
  log_quietly("医院設定.json の控え「" + log_value(live.backup_path()) + "」を書けません: " +
              log_value(live.backup_problem()));
}

}  // namespace

Watcher::Watcher(WatchHooks hooks, const Settings* settings)
    : places_(sorune::places()), hooks_(std::move(hooks)), fixed_(settings), state_(load_state()) {
  set_aside_if_damaged();
  if (fixed_) return;
  live_.emplace("", LiveSettings::KeepCopy::yes);
  if (!live_->problem().empty()) log_quietly(unusable_line(*live_));
  log_backup_problem(*live_);
}

void Watcher::refresh_settings() {
  if (!live_) return;
  switch (live_->refresh()) {
    case LiveSettings::Change::none:
      return;
    case LiveSettings::Change::reloaded:
      log_quietly("医院設定.json を読み込み直しました");
      log_backup_problem(*live_);
      return;
    case LiveSettings::Change::unusable:
      log_quietly(unusable_line(*live_));
      return;
  }
}

std::string Watcher::with_settings_notice(std::string_view html) const {
  if (!live_) return std::string(html);
  // The watcher's pages lie in the data folder, beside the settings screen.
  return sorune::with_settings_notice(html, *live_, SETTINGS_SCREEN);
}

std::string Watcher::with_result_notices(std::string_view html, const std::vector<AppointmentRecord>& recs) const {
  // The screens lie in the data folder, beside the watcher's pages.
  return with_settings_notice(
      with_unknown_chairs_notice(html, unknown_chairs(recs, settings()), SETTINGS_SCREEN, IMPORT_SCREEN_PAGE));
}

TimePoint Watcher::now() const { return hooks_.now ? hooks_.now() : std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point Watcher::steady() const {
  return hooks_.steady ? hooks_.steady() : std::chrono::steady_clock::now();
}

void Watcher::sleep(std::chrono::milliseconds d) const {
  if (hooks_.sleep) {
    hooks_.sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

void Watcher::change_state(const StateChange& change) {
  change.apply_to(state_);
  unsaved_.append(change);
  state_ = update_state(unsaved_, state_);
  unsaved_ = StateChange();
}

void Watcher::set_aside_if_damaged() {
  if (inspect_state_file().found != StateFile::Found::damaged) return;
  try {
    // The save sets the file aside and names it in the log; what could be
    // read of it is in the state held already.
    change_state(StateChange());
  } catch (...) {
    // Set aside or not, the next save tries again, and a pass that cannot
    // save says so.
  }
}

void Watcher::reload_state() {
  set_aside_if_damaged();
  std::optional<Json> fresh = read_state_file();
  if (!fresh) return;
  // What could not be saved yet (a file remembered as unmovable, say) stays
  // over the file's text until a save takes it out.
  state_ = std::move(*fresh);
  unsaved_.apply_to(state_);
}

const FoundShift& Watcher::shift() {
  if (shift_) return *shift_;
  FoundShift found;
  found.path = newest("*勤務予定表*.pdf");
  if (found.path) {
    try {
      found.shift = parse_shift(*found.path);
    } catch (...) {
      found.failure = failure_trace_current();
    }
  }
  shift_ = std::move(found);
  return *shift_;
}

}  // namespace sorune
