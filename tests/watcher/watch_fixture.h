// A scratch home for the watcher's tests: HOME points at a fresh folder with
// a Desktop, the watcher's places are worked out for it, and "xdg-open" on
// PATH is a stand-in script that appends every path it is asked to open to a
// file, so tests see which pages opened and in which order (on Windows the
// shell opens them, through the recorder scripts/test-windows.sh sets up).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "platform/loopback_port.h"
#include "platform/sorune_paths.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/shell_line.h"
#include "watcher/drop_folder.h"
#include "watcher/process.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "watcher/watcher.h"

namespace sorune::test_util {

namespace fs = std::filesystem;

inline std::string source_file(const std::string& rel) { return files::join(SORUNE_SOURCE_DIR, rel); }

// Local time as the clinic's clock would show it.
inline std::chrono::system_clock::time_point local_time(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A port nobody holds, so that these tests never meet a real watcher on the
// production port. Taken below Linux's range of automatically assigned
// ports (32768 and up), which any loopback connection on the machine may
// take at any moment.
inline int free_guard_port() {
  static std::mt19937 pick(std::random_device{}());
  for (;;) {
    int port = 20000 + static_cast<int>(pick() % 10000);
    if (platform::LoopbackPort(port).held()) return port;
  }
}

// The lines of a text, without their line feeds; a final line feed ends the
// last line rather than opening an empty one.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Whether a log line opens with a time stamp "YYYY-MM-DD HH:MM:SS " (the
// lines of a failure trace carry none).
inline bool has_log_stamp(const std::string& line) {
  const std::string form = "0000-00-00 00:00:00 ";
  if (line.size() < form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (form[i] == '0' ? !digit : line[i] != form[i]) return false;
  }
  return true;
}

// The message of a log line: the line without its time stamp.
inline std::string log_message(const std::string& line) { return has_log_stamp(line) ? line.substr(20) : line; }

// A watcher whose clock stands at `at`.
inline WatchHooks hooks_at(std::chrono::system_clock::time_point at) {
  WatchHooks hooks;
  hooks.now = [at] { return at; };
  return hooks;
}

// Processes `path` as a manual check at `at` would.
inline ProcessResult process_at(const std::string& path, std::chrono::system_clock::time_point at) {
  Watcher watcher(hooks_at(at));
  return process(watcher, path);
}

class WatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(files::to_path(home()));
    fs::create_directories(files::to_path(bin_));
    files::write_all(files::join(bin_, "xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_file_ + "'\n");
    fs::permissions(files::to_path(files::join(bin_, "xdg-open")), fs::perms::owner_all);
    if (make_desktop_) fs::create_directories(files::to_path(desktop()));
    internal::reset_places();
  }

  std::string home() const { return dir_.sub("home"); }
  std::string desktop() const { return files::join(home(), "Desktop"); }
  std::string data() const { return files::join(home(), "sorune"); }
  const WatchPlaces& P() const { return places(); }

  // Copies a file into `folder` under `name`; returns the new path.
  static std::string copy_into(const std::string& src, const std::string& folder, const std::string& name) {
    fs::create_directories(files::to_path(folder));
    std::string dst = files::join(folder, name);
    fs::copy_file(files::to_path(src), files::to_path(dst), fs::copy_options::overwrite_existing);
    return dst;
  }
  // Drops a file of the sources into the drop folder.
  std::string drop(const std::string& rel_src, const std::string& name) {
    return copy_into(source_file(rel_src), P().INBOX, name);
  }
  std::string drop_text(const std::string& name, const std::string& bytes) {
    fs::create_directories(files::to_path(P().INBOX));
    std::string path = files::join(P().INBOX, name);
    files::write_all(path, bytes);
    return path;
  }
  // An import configuration in the data folder.
  void add_config(const std::string& name, const std::string& json) {
    std::string dir = files::join(data(), "取り込み設定");
    fs::create_directories(files::to_path(dir));
    files::write_all(files::join(dir, name), json);
  }
  // The shipped configuration of the CSV sample (ハクモクレン予約帳).
  void add_shipped_config() {
    copy_into(source_file("resources/取り込み設定/ハクモクレン予約帳.json"), files::join(data(), "取り込み設定"),
              "ハクモクレン予約帳.json");
  }

  static std::vector<std::string> names_in(const std::string& folder) { return test_util::names_in(folder); }
  static bool exists(const std::string& path) { return files::exists(path); }
  std::string log_text() const { return exists(P().LOG_FILE) ? lf_lines(files::read_all(P().LOG_FILE)) : ""; }

  // Everything opened so far, waiting until at least `n` paths arrived (the
  // stand-in runs detached, so its lines come a moment later).
  std::vector<std::string> opened(std::size_t n) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::vector<std::string> lines = exists(opened_file_) ? split_lines(files::read_all(opened_file_)) : std::vector<std::string>{};
      if (lines.size() >= n || std::chrono::steady_clock::now() > deadline) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Everything opened before a marker that the test opens itself: the way to
  // see that nothing (more) was opened without guessing how long to wait.
  std::vector<std::string> opened_before_marker() {
    // A page that exists: Windows opens a file through the program for its
    // kind, and only one that is there.
    const std::string marker = dir_.sub("marker-" + std::to_string(++markers_) + ".html");
    files::write_all(marker, "");
    open_path(marker);
    for (std::size_t n = 1;; ++n) {
      std::vector<std::string> lines = opened(n);
      auto it = std::find(lines.begin(), lines.end(), marker);
      if (it != lines.end()) return std::vector<std::string>(lines.begin(), it);
      if (lines.size() < n) return {"<marker never opened>"};
    }
  }

  // The variable that names the home folder here: the fixture's and a
  // test's own choice of home go through it.
  static constexpr const char* kHomeVariable = IS_WIN ? "SORUNE_HOME" : "HOME";

  bool make_desktop_ = true;  // set false in a constructor to test a home without one
  TempDir dir_;
  std::string bin_ = dir_.sub("bin");
  std::string opened_file_ = dir_.sub("opened.txt");
  ScopedEnv home_env_{"HOME", dir_.sub("home")};
#ifdef _WIN32
  // Windows takes the home from the user profile and the desktop from the
  // shell; SORUNE_HOME keeps both in the scratch folder.
  ScopedEnv sorune_home_env_{"SORUNE_HOME", dir_.sub("home")};
#else
  ScopedEnv sorune_home_env_{"SORUNE_HOME", std::nullopt};
#endif
  // Windows opens pages through the shell, which scripts/test-windows.sh
  // points at a recorder that writes to this file.
  ScopedEnv opened_env_{"SORUNE_TEST_OPENED", opened_file_};
#ifndef _WIN32
  ScopedEnv path_env_{"PATH", bin_ + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
#endif
  int markers_ = 0;
};

}  // namespace sorune::test_util
