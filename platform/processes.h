// Starting other programs: detached (the watcher started from a first run),
// or waited for with their output thrown away (the dialog program, PowerShell
// for shortcuts, launchctl). One implementation per platform
// (processes_posix.cc, processes_win.cc); texts are UTF-8.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sorune::platform {

// This process's id, for names no other process can be writing at once.
unsigned long current_process_id();

// Starts args[0] (a full path, or a name looked up on PATH) with the other
// arguments and returns at once. The program gets no console window, none of
// our standard streams and none of our other handles, and is not tied to this
// process (on Windows: CREATE_NO_WINDOW | DETACHED_PROCESS). A failure to
// start it is swallowed; never throws.
void start_detached(const std::vector<std::string>& args);

// How a waited-for program ended.
struct RunResult {
  bool started = false;    // false: it could not be started at all
  bool timed_out = false;  // it was still running at the deadline (and was ended)
  bool exited = false;     // it ended by itself (not by a signal)
  int status = -1;         // its exit status when `exited`
  std::string err;         // its standard error, when asked for (at most 64 KB)
};

// Runs args[0] with the other arguments and waits for it, at most `timeout`
// when given; a program still running then is ended. Its standard input is
// empty and its standard output discarded; its standard error is discarded
// or, with `keep_err`, returned (POSIX; Windows discards it). Never throws.
RunResult run_and_wait(const std::vector<std::string>& args, std::optional<std::chrono::milliseconds> timeout,
                       bool keep_err = false);

// The Windows command line that hands `args` to a program unchanged: each
// argument quoted as the C runtime's parser expects (quotes escaped,
// backslashes doubled only before a quote). Portable, so it is tested
// everywhere.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace sorune::platform
