// End-to-end tests run the built `sorune` as a user would, in a scratch home
// folder: its Desktop made by the test, a stand-in "xdg-open" on PATH that
// records what was opened (in order), a stand-in "gio" that records its
// calls, no display (notices go to standard output), no XDG_CONFIG_HOME of
// the caller's, and a guard port of its own so that no other watcher on the
// machine (or in a parallel test) interferes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures/scoped_env.h"

namespace sorune::e2e {

using namespace std::chrono_literals;

// A started sorune process.
class Proc {
 public:
  Proc(pid_t pid, std::string out_path) : pid_(pid), out_path_(std::move(out_path)) {}
  Proc(Proc&& other) noexcept : pid_(other.pid_), out_path_(std::move(other.out_path_)) { other.pid_ = -1; }
  Proc(const Proc&) = delete;
  ~Proc();

  pid_t pid() const { return pid_; }
  // Waits for the end; the exit code, or nullopt when it had not ended
  // within `limit` (or ended by a signal).
  std::optional<int> wait(std::chrono::milliseconds limit);
  // True while the process lives (not yet reaped).
  bool running();
  void kill(int sig);
  // What it wrote to standard output so far.
  std::string out() const;

 private:
  pid_t pid_;
  std::string out_path_;
  bool reaped_ = false;
  int status_ = 0;
};

struct RunOutput {
  std::optional<int> exit;  // nullopt: did not end in time (and was killed)
  std::string out;
};

class ScratchHome {
 public:
  // With `desktop`, HOME/Desktop exists; without, the home folder serves as
  // the desktop.
  explicit ScratchHome(bool desktop = true);
  ~ScratchHome();  // ends every sorune started with this home, reaps the rest

  std::string home, desktop, inbox, done, errors, data, log, state;
  std::string autostart;  // HOME/.config/autostart

  // Environment values added to (or, with nullopt, removed from) the
  // started processes' environment.
  std::map<std::string, std::optional<std::string>> env;

  // The largest file, in bytes, that the started processes may write: a
  // disk that fills up. A write beyond it fails (as on a full disk) instead
  // of ending the process. Unset: no limit.
  std::optional<long> file_size_limit;

  // Starts `exe` (default: the built sorune) with the arguments.
  Proc start(const std::vector<std::string>& args, const std::string& exe = "");
  // Runs it to its end, `limit` at most.
  RunOutput run(const std::vector<std::string>& args, std::chrono::milliseconds limit = 60s,
                const std::string& exe = "");

  // What the stand-in browser was asked to open, in order.
  std::vector<std::string> opened() const;
  // Waits until at least `n` things were opened.
  bool wait_opened(std::size_t n, std::chrono::milliseconds limit = 30s) const;
  // The stand-in gio's calls so far, each as its arguments joined by spaces.
  std::vector<std::string> gio_calls() const;
  // The log's lines (no line ends); empty when there is no log.
  std::vector<std::string> log_lines() const;
  // Names of the entries of a folder, sorted; empty when it is missing.
  static std::vector<std::string> names(const std::string& folder);
  // Full paths of the data folder's pages whose names begin with `prefix`.
  std::vector<std::string> pages(const std::string& prefix) const;
  // sorune processes of this home still alive (the watchers a run started).
  std::vector<pid_t> live_processes() const;

  // Writes a watcher state in which today's morning reminder is already
  // settled, for tests about something else: whether its page opens would
  // otherwise depend on the hour and weekday the test runs at. A test that
  // runs past midnight is safe as well, the next reminder waits for 08:00.
  void settle_todays_reminder() const;

  // Copies a file into a folder under a name; returns the new path.
  static std::string put(const std::string& from, const std::string& folder, const std::string& name);

 private:
  test_util::TempDir dir_;
  std::string bin_, opened_path_, gio_path_;
  int port_;
  int serial_ = 0;
};

// Today's date on this machine's clock, "YYYY-MM-DD", as the watcher
// writes it into its state.
std::string today_iso();

// Polls `cond` every 50 ms until it holds or `limit` passed.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 30s);

// Lines of `lines` that contain `needle`.
std::size_t count_containing(const std::vector<std::string>& lines, const std::string& needle);

// Paths of the built program and of the source tree's files.
std::string sorune_exe();
// The stand-in for the faketime command (tests/fixtures/fake_clock_main.cc),
// taking the same arguments; "" where libfaketime is not installed.
std::string fake_clock_exe();
std::string source_file(const std::string& rel);

// The exports the end-to-end tests drop, relative to the source tree: a
// ハクモクレン CSV (read through the shipped configuration), the sample
// clinic's list and schedule PDFs, and a small workbook.
inline const std::string kCsv = "tests/import/data/ハクモクレン予約帳_予約一覧.csv";
inline const std::string kPdf = "resources/sample/予約一覧_サンプル.pdf";
inline const std::string kShift = "resources/sample/勤務予定表_サンプル.pdf";
inline const std::string kXlsx = "tests/import/data/予約一覧.xlsx";

}  // namespace sorune::e2e
