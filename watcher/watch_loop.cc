// The watch loop: the single-instance guard, the passes over the drop folder
// and the settling test, with what the loop remembers between passes (files
// waiting to be freed by another program, files that stay empty, a wait for
// room on a full disk). Every wait is measured on the steady clock, which
// setting the PC's clock never moves.
#include "watcher/watch_loop.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/file_identity.h"
#include "platform/instance_guard.h"
#include "platform/owner_only.h"
#include "platform/sorune_paths.h"
#include "report/page_file.h"
#include "watcher/filing_place.h"
#include "watcher/filing.h"
#include "watcher/held_notice.h"
#include "watcher/no_room_notice.h"
#include "watcher/process.h"
#include "watcher/remind.h"
#include "watcher/retention.h"
#include "watcher/room_wait.h"
#include "watcher/results_list.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

// Through the file's identity, which Windows also finds under a listed name
// that ends in a dot or a space.
std::optional<std::uintmax_t> size_of(std::string_view path) {
  std::optional<platform::FileIdentity> seen = platform::file_identity(std::string(path));
  if (!seen) return std::nullopt;
  return seen->size;
}

using Steady = std::chrono::steady_clock::time_point;

// A file another program holds open: since when, and whether the staff
// have been told.
struct HeldFile {
  Steady since;
  bool told = false;
};

// What the loop remembers between passes, by file name.
struct LoopMemory {
  std::map<std::string, Steady> empty_since;
  std::map<std::string, HeldFile> held;
  // Files left in チェック中 that could not go back, told once each.
  std::set<std::string> stuck_told;
  RoomWait room;
};

// A log line that cannot be written (the disk is full) takes nothing else
// down with it.
void log_quietly(const std::string& line) {
  try {
    log(line);
  } catch (...) {
  }
}

// Files a check left in チェック中 (its process was ended, the PC switched
// off in the middle) go back into the drop folder, to be checked again,
// under a name of their own when a new file took theirs meanwhile.
void put_back_left(LoopMemory& memory) {
  for (const PutBack& left : put_back_stranded()) {
    if (left.back_as) {
      memory.stuck_told.erase(left.name);
      log("チェックの途中で止まっていたファイルを取り込みフォルダに戻しました: " + log_value(left.name) +
          (*left.back_as == left.name ? "" : "（同じ名前の新しいファイルがあるため「" + log_value(*left.back_as) + "」として）"));
    } else if (memory.stuck_told.insert(left.name).second) {
      log("チェックの途中で止まっていたファイルを取り込みフォルダに戻せません: " + log_value(left.name) + "（" +
          failure_text(left.failure) + "）");
    }
  }
}

// A write found no room: the file it was for is back in the drop folder
// already. The staff hear of it once, on a page where one still fits.
void on_no_room(Watcher& w, LoopMemory& memory, const FileFault& fault) {
  if (!memory.room.begin(fault)) return;
  log_quietly(no_room_message(fault.path) +
              "（空きができるまで、取り込みフォルダの予約一覧はチェックせずにそのまま置いておきます）");
  try {
    const std::string page = files::join(w.places().BASE, NO_ROOM_NOTICE_PAGE);
    write_page(page, no_room_notice_html(fault.path, w.places().INBOX));
    open_path(page);
  } catch (...) {
    // No room for the page either: the log has said it.
  }
}

// Forgets the unmoved files that are gone or changed (a changed one is
// taken up again), saving the state when anything was forgotten.
void tidy_unmoved(Watcher& w) {
  StateChange forgotten;
  for (const std::string& name : unmoved_names(w.state())) {
    std::optional<platform::FileIdentity> seen = platform::file_identity(files::join(w.places().INBOX, name));
    if (!seen || !is_unmoved(w.state(), name, *seen)) forgotten.append(forget_unmoved(name));
  }
  if (!forgotten.empty()) w.change_state(forgotten);
}

void on_held(Watcher& w, LoopMemory& memory, const ProcessResult& r) {
  const Steady now = w.steady();
  auto [it, first] = memory.held.try_emplace(r.name, HeldFile{now});
  if (first) {
    log("ほかのプログラムが開いているため、閉じられるまで待ちます: " + log_value(r.name) + "（" +
        failure_text(r.failure) + "）");
    return;
  }
  if (it->second.told || now - it->second.since < w.hooks().held_wait) return;
  it->second.told = true;
  const std::string page = files::join(w.places().BASE, HELD_NOTICE_PAGE);
  write_page(page, held_notice_html(r.name, w.places().INBOX));
  open_path(page);
  log("開いたままのファイルをお知らせしました: " + log_value(r.name));
}

// Whether the file may be taken up now. An empty file waits: most are
// exports still being written. One that stays empty for `empty_wait` is an
// export that failed, and goes the way of an unreadable file.
bool ready(Watcher& w, LoopMemory& memory, const std::string& path, const std::string& name) {
  std::optional<platform::FileIdentity> seen = platform::file_identity(path);
  if (!seen) return false;
  if (is_unmoved(w.state(), export_name(name), *seen)) return false;
  if (seen->size > 0) {
    memory.empty_since.erase(name);
    return is_stable(path, w);
  }
  const Steady now = w.steady();
  auto [it, first] = memory.empty_since.try_emplace(name, now);
  if (now - it->second < w.hooks().empty_wait) {
    // The settling wait all the same, so a pass takes as long as before.
    w.sleep(w.hooks().settle);
    return false;
  }
  w.sleep(w.hooks().settle);
  std::optional<std::uintmax_t> still = size_of(path);
  return still && *still == 0;
}

// Every collected file that is ready is recorded as today's run and
// processed, unless the files wait for room (`take` false): then the
// listing only keeps what the loop remembers of them up to date.
void take_files(Watcher& w, LoopMemory& memory, bool take) {
  std::set<std::string> present;
  for (const std::string& path : collect_inbox()) {
    const std::string name = files::file_name(path);
    present.insert(name);
    present.insert(export_name(name));
    if (!take || !ready(w, memory, path, name)) continue;
    // Set before processing, so a file taken up today keeps today's
    // reminder away whether its processing succeeds or not.
    const TimePoint started = w.now();
    w.change_state(StateChange().set("last_run", iso_date(started)));
    ProcessResult r = process(w, path, started);
    memory.empty_since.erase(name);
    if (r.outcome == ProcessResult::Outcome::held) {
      on_held(w, memory, r);
    } else {
      memory.held.erase(r.name);
    }
  }
  std::erase_if(memory.empty_since, [&](const auto& e) { return !present.count(e.first); });
  std::erase_if(memory.held, [&](const auto& e) { return !present.count(e.first); });
}

// One pass: files left in チェック中 go back, the ready files are taken
// (unless they wait for room), then the reminder has its turn. A failure
// ends the pass with a log entry; what it skipped waits for the next pass.
// A disk without room ends it too, told once.
void run_pass(Watcher& w, LoopMemory& memory) {
  std::string trace;
  try {
    w.new_pass();
    w.reload_state();
    put_back_left(memory);
    tidy_unmoved(w);
    // Where checked files go follows the settings before a file is filed.
    w.refresh_settings();
    follow_filing_setting(w);
    take_files(w, memory, !memory.room.waiting());
    // One look at the clock at the end of the pass serves both daily duties.
    const TimePoint end = w.now();
    tidy_once_a_day(w, end);
    maybe_remind(w, end);
    if (memory.room.settle()) log("ディスクの空きができたため、取り込みフォルダの予約一覧のチェックを再開しました");
    return;
  } catch (...) {
    const std::optional<FileFault> fault = file_fault_current();
    if (fault && fault->trouble == platform::FileTrouble::disk_full) {
      on_no_room(w, memory, *fault);
      return;
    }
    trace = failure_trace_current();
  }
  log("監視ループでエラー:\n" + trace);
}

}  // namespace

bool is_stable(std::string_view path, const Watcher& w) {
  std::optional<std::uintmax_t> first = size_of(path);
  if (!first) return false;
  w.sleep(w.hooks().settle);
  std::optional<std::uintmax_t> second = size_of(path);
  return second && *first == *second && *first > 0;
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
      platform::make_owner_folders(places().BASE, ec);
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
  refresh_results_list();
  log("監視を開始しました（取り込みフォルダ: " + places().INBOX + "）");
  Watcher w(hooks);
  LoopMemory memory;
  for (long passes = 1;; ++passes) {
    run_pass(w, memory);
    if (hooks.max_passes > 0 && passes >= hooks.max_passes) return true;
    w.sleep(hooks.poll);
  }
}

}  // namespace sorune
