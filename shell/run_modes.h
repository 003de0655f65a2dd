// The entry of the executable `sorune`: the three run modes (watcher, setup,
// default), the manual check and the notices of the entry. sorune_main.cc
// only hands the command line to `sorune_main`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/setup.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_loop.h"

namespace sorune {

enum class RunMode { help, version, watcher, setup, standard };

// The mode of a command line (program name left out): each argument is
// lower-cased and counts only when it equals an option whole. "--help" or
// "-h" wins over everything, then "--version" (neither runs anything else),
// then "--watch", then "--setup"; any other argument is ignored.
RunMode choose_mode(const std::vector<std::string>& args);

// "sorune" and the program's version ("sorune 1.2.3").
std::string version_text();
// The short usage: the version line, what sorune does, and one line for
// each option; lines joined by line feeds, none at the end.
std::string usage_text();

// The notices, lines joined by line feeds, none at the end.
std::string ready_notice(const MadeList& made);
std::string no_file_notice(std::string_view inbox);
// The failure box: a heading line, an empty line and the trace's tail.
std::string failure_notice(std::string_view trace);

// The last `n` characters (code points) of a UTF-8 text; the whole text when
// it is shorter. The cut may fall inside a line, never inside a character.
std::string last_chars(std::string_view text, std::size_t n);

// Full path of the running executable; "" when it cannot be found.
std::string _exe_path();

// The notice of a manual check whose file the watcher is checking already
// (its page opens in a moment).
std::string watcher_busy_notice(std::string_view name);
// The notice of a manual check whose file another program holds open.
std::string held_file_notice(std::string_view name);

// The files named on a command line: every argument that is not an option
// (one beginning with "-"), in their order. A list dragged onto the program,
// or opened with it, arrives so.
std::vector<std::string> named_files(const std::vector<std::string>& args);

// At most this many named files are checked at one start, one page each.
inline constexpr std::size_t NAMED_FILES_LIMIT = 10;

// The notice for named files that were not checked: `missing` names no
// file (nothing, or a folder), `other_kinds` are files of a kind sorune does not read, `beyond` is
// how many came past NAMED_FILES_LIMIT.
std::string named_files_notice(const std::vector<std::string>& missing, const std::vector<std::string>& other_kinds,
                               std::size_t beyond);

// Checks the named files, each at once: a file in the drop folder as the
// manual check does (filed into 済み or エラー), any other where it lies
// (never moved). Files that cannot be checked are told in one notice.
void check_named(const std::vector<std::string>& paths);

// The manual check: the newest file of the drop folder (CSV before Excel
// before PDF among equal times) processed at once; with none, the no-file
// notice and then the drop folder opened, or, when the watcher is checking
// a file right now, the notice that says so.
void run_check();

// The watch loop's timings. Production uses the real ones; the variables
// SORUNE_TEST_POLL_MS, SORUNE_TEST_SETTLE_MS, SORUNE_TEST_EMPTY_MS (how long
// an empty file waits), SORUNE_TEST_HELD_MS (how long a file held open waits
// for its notice), SORUNE_TEST_CHECK_MS (how long a check takes at least)
// and SORUNE_TEST_GUARD_PORT exist
// only so that end-to-end tests finish in seconds and do not meet a watcher
// running on the machine. Unset or unreadable values keep the real ones.
WatchHooks watch_hooks_from_env();

// The whole program: runs the mode of `args` (program name left out) and
// returns the exit code, 0 on every normal end and 1 after the failure box.
// In the default mode, named files are checked instead of the drop folder's
// newest (after the first run's greeting, on a first run).
int sorune_main(const std::vector<std::string>& args);

}  // namespace sorune
