// The resident watcher: the places it works in (drop folder, log, state
// file), the three services every start uses (ensure_inbox, log, the state),
// and the watch loop behind its single-instance guard.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace sorune {

// The watcher's places, worked out once per process on first use and fixed
// for its life (a running watcher does not look for the desktop again).
struct WatchPlaces {
  std::string BASE;        // the data folder
  std::string DESKTOP;     // the desktop folder
  std::string INBOX;       // DESKTOP/sorune_取込, the drop folder
  std::string DONE_DIR;    // INBOX/済み
  std::string ERROR_DIR;   // INBOX/エラー
  std::string STATE_FILE;  // BASE/.watch_state.json
  std::string LOG_FILE;    // BASE/watch_log.txt
};
const WatchPlaces& places();

namespace internal {
// The places as the home folder gives them now (data_dir, desktop_dir).
WatchPlaces compute_places();
// Works the places out again. Only for tests, which point the home folder
// at a scratch folder per test inside one process.
void reset_places();
}  // namespace internal

// Seconds of sleep after each pass of the watch loop.
inline constexpr int POLL_SEC = 5;
// The loopback port a watcher claims where it is free, so that programs
// looking there see that one runs; it no longer decides which one runs.
inline constexpr int GUARD_PORT = 53917;
// The file in the data folder whose lock makes a watcher the user's only one.
inline constexpr std::string_view WATCH_LOCK_NAME = ".watch.lock";
// Name of the readme in the drop folder.
inline constexpr std::string_view README_NAME = "このフォルダについて.txt";
// The file-name patterns of the drop folder, in the order they are taken up.
inline constexpr std::array<std::string_view, 4> INBOX_PATTERNS = {"*.csv", "*.xls", "*.xlsx", "*.pdf"};

// The readme's bytes: byte-order mark, 17 lines, each with the platform's
// line end (CR LF when `windows`).
std::string inbox_readme(bool windows);

// Makes sure of INBOX and DONE_DIR (a failure rises as FileError) and writes
// the readme when it is missing (a failure to write it is ignored). ERROR_DIR
// is made only when a file first goes there.
void ensure_inbox();

// Appends "YYYY-MM-DD HH:MM:SS msg" (local time) and the platform line end
// to LOG_FILE in one write (line feeds inside `msg` become platform line ends
// too; the entry is made safe with safe_text::clean, so a file name of
// stray bytes shows them as \xNN); throws FileError when it cannot be
// written.
void log(std::string_view msg);

// The state file's map; an empty object for any failure (missing, not JSON,
// a byte-order mark, JSON that is not an object). Never throws.
Json load_state();
// Replaces the state file with the one-line form of `state` (keys in their
// order, non-ASCII as is, no line end), through a temporary file beside it
// and a rename, so a crash never leaves half a file. Throws FileError; the
// temporary file does not outlive a failed write (a full disk).
void save_state(const Json& state);

// What the watch loop needs from the world, injectable by tests; the
// defaults are the real clock, the real sleep and the production timings.
struct WatchHooks {
  std::chrono::milliseconds poll{std::chrono::seconds(POLL_SEC)};
  std::chrono::milliseconds settle{std::chrono::seconds(2)};
  // The loopback port claimed beside the lock.
  int port = GUARD_PORT;
  // Now; gives last_run and the processing time stamp (local time). Empty:
  // the system clock.
  std::function<std::chrono::system_clock::time_point()> now;
  // Sleeps, both between the size readings of the settling test and after a
  // pass; tests may return at once or change files meanwhile. Empty: the
  // real sleep.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Stops the loop after this many passes (tests); 0 runs forever.
  long max_passes = 0;
};

// The settling test: two size readings `hooks.settle` apart agree and are
// above zero. A file that vanished or cannot be read is not stable.
bool is_stable(std::string_view path, const WatchHooks& hooks);
// The same with the production timing (2 seconds).
bool is_stable(std::string_view path);

// The drop folder's files matching INBOX_PATTERNS in that order: the folder
// itself only, no names beginning with a dot, letter case ignored on Windows
// only, each pattern's matches in listing order. A missing folder gives none.
std::vector<std::string> collect_inbox();

// The watcher: takes the lock WATCH_LOCK_NAME in the data folder (making the
// folder when missing) and returns at once (false), writing nothing, when
// another watcher of this user holds it; otherwise claims hooks.port where
// free, ensures the drop folder, logs the start, loads the state and loops
// until the process ends (or hooks.max_passes is reached, true). A lock
// that cannot be made is logged where the log can be written and rises as
// FileError: the watcher cannot start. Failures preparing the drop folder
// or writing the log rise as well.
bool watch_main(const WatchHooks& hooks = {});

}  // namespace sorune
