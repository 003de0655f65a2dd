// The watch loop: the single-instance guard, the passes over the drop folder
// and the settling test.
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "common/error.h"
#include "common/files.h"
#include "platform/instance_guard.h"
#include "watcher/file_pattern.h"
#include "watcher/local_time.h"
#include "watcher/process.h"
#include "watcher/remind.h"
#include "watcher/watch_patrol.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

void wait(const WatchHooks& hooks, std::chrono::milliseconds d) {
  if (hooks.sleep) {
    hooks.sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

TimePoint now(const WatchHooks& hooks) { return hooks.now ? hooks.now() : std::chrono::system_clock::now(); }

std::optional<std::uintmax_t> size_of(std::string_view path) {
  std::error_code ec;
  std::uintmax_t n = fs::file_size(files::to_path(path), ec);
  if (ec) return std::nullopt;
  return n;
}

// One pass: every collected file that has settled is recorded as today's
// run and processed, then the reminder has its turn. A failure ends the pass
// with a log entry; what it skipped waits for the next pass.
void run_pass(Json& state, const WatchHooks& hooks) {
  std::string trace;
  try {
    for (const std::string& path : collect_inbox()) {
      if (!is_stable(path, hooks)) continue;
      TimePoint started = now(hooks);
      // Set before processing, so a file taken up today keeps today's
      // reminder away whether its processing succeeds or not.
      state["last_run"] = iso_date(started);
      save_state(state);
      process(path, started);
    }
    maybe_remind(state, now(hooks));
    return;
  } catch (...) {
    trace = failure_trace_current();
  }
  log("監視ループでエラー:\n" + trace);
}

}  // namespace

bool is_stable(std::string_view path, const WatchHooks& hooks) {
  std::optional<std::uintmax_t> first = size_of(path);
  if (!first) return false;
  wait(hooks, hooks.settle);
  std::optional<std::uintmax_t> second = size_of(path);
  return second && *first == *second && *first > 0;
}

bool is_stable(std::string_view path) { return is_stable(path, WatchHooks{}); }

std::vector<std::string> collect_inbox() {
  std::vector<std::string> out;
  for (std::string_view pattern : INBOX_PATTERNS) {
    std::vector<std::string> found = list_matching(places().INBOX, pattern);
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

namespace {

// Takes this user's watcher lock into `guard`. A lock that cannot be made
// means the watcher cannot start: the cause is logged (unless the log cannot
// be written either) and rises as FileError, which the entry shows once.
void take_guard(std::optional<platform::InstanceGuard>& guard, int port) {
  const std::string lock = files::join(places().BASE, WATCH_LOCK_NAME);
  try {
    try {
      std::error_code ec;
      // Made when missing; when that fails, opening the lock says why.
      fs::create_directories(files::to_path(places().BASE), ec);
      guard.emplace(lock, port);
    } catch (const std::system_error& e) {
      throw FileError("見張りの目印「" + lock + "」を作れません（" + e.code().message() + "）");
    }
  } catch (...) {
    const std::string trace = failure_trace_current();
    try {
      log("監視を開始できませんでした:\n" + trace);
    } catch (...) {
      // The failure box still tells the user.
    }
    throw;
  }
}

}  // namespace

bool watch_main(const WatchHooks& hooks) {
  std::optional<platform::InstanceGuard> guard;
  take_guard(guard, hooks.port);
  // Another watcher of this user runs: this one is not needed, and says
  // nothing.
  if (!guard->held()) return false;

  ensure_inbox();
  log("監視を開始しました（取り込みフォルダ: " + places().INBOX + "）");
  Json state = load_state();
  for (long passes = 1;; ++passes) {
    run_pass(state, hooks);
    if (hooks.max_passes > 0 && passes >= hooks.max_passes) return true;
    wait(hooks, hooks.poll);
  }
}

}  // namespace sorune
