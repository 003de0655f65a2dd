// One watcher's world, held in one object: its places, the state, the clinic
// settings, the clock and what the current pass found on the desktop. The
// watch loop makes one for its life and a manual check one for its run; the
// processing of a file and the morning reminder take it instead of reaching
// for globals.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "model/record.h"
#include "settings/live_settings.h"
#include "settings/sorune_settings.h"
#include "watcher/drop_folder.h"
#include "watcher/local_time.h"
#include "watcher/watch_state.h"

namespace sorune {

// Seconds of sleep after each pass of the watch loop.
inline constexpr int POLL_SEC = 5;
// The loopback port a watcher claims where it is free, so that programs
// looking there see that one runs; it no longer decides which one runs.
inline constexpr int GUARD_PORT = 53917;
// The file in the data folder whose lock makes a watcher the user's only one.
inline constexpr std::string_view WATCH_LOCK_NAME = ".watch.lock";

// What the watcher needs from the world, injectable by tests; the defaults
// are the real clock, the real sleep and the production timings.
struct WatchHooks {
  std::chrono::milliseconds poll{std::chrono::seconds(POLL_SEC)};
  std::chrono::milliseconds settle{std::chrono::seconds(2)};
  // How long a file must stay empty before it counts as a failed export.
  std::chrono::milliseconds empty_wait{std::chrono::minutes(1)};
  // How long a file held open by another program waits before the staff
  // are told which file it is.
  std::chrono::milliseconds held_wait{std::chrono::minutes(1)};
  // How long a check takes at least (tests that race a check; 0 in use).
  std::chrono::milliseconds check_delay{0};
  // The loopback port claimed beside the lock.
  int port = GUARD_PORT;
  // Now; gives last_run and the processing time stamp (local time). Empty:
  // the system clock.
  std::function<TimePoint()> now;
  // The clock that every wait is measured on, which a clock set by hand or
  // by the network never moves. Empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> steady;
  // Sleeps, both between the size readings of the settling test and after a
  // pass; tests may return at once or change files meanwhile. Empty: the
  // real sleep.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Stops the loop after this many passes (tests); 0 runs forever.
  long max_passes = 0;
};

// The desktop's shift schedule as one pass found it.
struct FoundShift {
  std::optional<std::string> path;      // the newest "*勤務予定表*.pdf", if any
  std::optional<ShiftSchedule> shift;   // read from it, when that worked
  std::string failure;                  // the failure trace when reading failed
};

class Watcher {
 public:
  // `settings` null means the clinic's settings file, read now and again
  // whenever it changes (refresh_settings); given settings stay fixed. The
  // state is read from its file now.
  explicit Watcher(WatchHooks hooks = {}, const Settings* settings = nullptr);

  const WatchPlaces& places() const { return places_; }
  // Takes the process's places again, after refile_places.
  void refresh_places() { places_ = sorune::places(); }
  const WatchHooks& hooks() const { return hooks_; }
  const Settings& settings() const { return fixed_ ? *fixed_ : live_->settings(); }
  // Whether settings() are the clinic's (its file as read now or earlier,
  // or the defaults of a clinic without a file) rather than the defaults
  // standing in for a file never usable: what deletes by the settings waits
  // for the clinic's own.
  bool settings_are_the_clinics() const { return fixed_ || !live_->on_defaults(); }

  // Reads the settings file again when its time or size changed, and logs
  // what came of it; called before each file and before the reminder. A file
  // that cannot be used leaves the settings read before.
  void refresh_settings();
  // `html` with the notice that the settings file cannot be used, while it
  // cannot; for pages written into the data folder.
  std::string with_settings_notice(std::string_view html) const;
  // A result page of `recs` with its notices on top: the bookings on chairs
  // the settings do not know (when they are more than a few), and above it
  // the settings notice; for pages written into the data folder.
  std::string with_result_notices(std::string_view html, const std::vector<AppointmentRecord>& recs) const;

  TimePoint now() const;
  std::chrono::steady_clock::time_point steady() const;
  void sleep(std::chrono::milliseconds d) const;

  // The state as this watcher last read or saved it, with its own changes;
  // of a damaged file, what could be read (the file is set aside and named
  // in the log when the watcher starts or finds it so).
  const Json& state() const { return state_; }
  // Makes `change` in the state held in memory and saves it (update_state):
  // what a manual check or a hand edit put into the file meanwhile stays.
  // A change that cannot be saved stays in memory and goes out with the
  // next save; the FileError rises.
  void change_state(const StateChange& change);
  // Reads the state file afresh, so that what a manual check or a hand edit
  // put there since is seen, with the changes not saved yet on top; a file
  // that is missing leaves the state held in memory, and a damaged one is
  // set aside with the state held in memory saved over what could be read.
  void reload_state();

  // Starts a pass: what the last pass found on the desktop is forgotten.
  void new_pass() { shift_.reset(); }
  // The desktop's shift schedule, looked for and read once per pass.
  const FoundShift& shift();

 private:
  WatchPlaces places_;
  WatchHooks hooks_;
  const Settings* fixed_;
  std::optional<LiveSettings> live_;
  Json state_;
  StateChange unsaved_;  // changes made in memory that no save took out yet
  std::optional<FoundShift> shift_;

  void set_aside_if_damaged();
};

}  // namespace sorune
