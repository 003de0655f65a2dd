// Processing one appointment file: claim it, read it, check it, write the
// page, file it into 済み or エラー, open the page.
#include "watcher/process.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "check/patrol.h"
#include "common/error.h"
#include "common/files.h"
#include "import/load_records.h"
#include "platform/file_identity.h"
#include "platform/sorune_paths.h"
#include "report/error_page.h"
#include "report/page_file.h"
#include "report/page_notice.h"
#include "report/report_html.h"
#include "watcher/local_time.h"
#include "watcher/results_list.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"

namespace sorune {

namespace {

// A page name of its own: "{prefix}{stamp}.html", or "{prefix}{stamp}_2.html"
// and so on when a page of this second is there already (a manual check
// beside the watcher). The empty file made here reserves the name until
// the page replaces it.
std::string new_page_path(const std::string& base, const std::string& prefix, const std::string& stamp) {
  for (int n = 1; n <= 99; ++n) {
    const std::string name = prefix + stamp + (n == 1 ? "" : "_" + std::to_string(n)) + ".html";
    const std::string path = files::join(base, name);
    if (platform::create_new_file(path)) return path;
  }
  // Every name taken, or the folder unwritable: writing the page will say so.
  return files::join(base, prefix + stamp + ".html");
}

// A file whose filing failed goes back into the drop folder and is
// remembered, so that it is checked once and not again until it changes;
// its page tells the staff why and what to do.
std::string file_not_moved(Watcher& w, const Claim& claim, const FileFailure& failure, const std::string& folder) {
  const std::string where = release_claim(claim);
  log("「" + folder + "」に移せませんでした: " + log_value(claim.name) + "（" + failure_text(failure) + "）");
  if (std::optional<platform::FileIdentity> seen = platform::file_identity(where)) {
    try {
      w.change_state(remember_unmoved(claim.name, *seen));
    } catch (...) {
      log("状態ファイルを保存できません:\n" + failure_trace_current());
    }
  }
  return where;
}

std::string not_moved_notice(const FileFailure& failure, const std::string& folder, const std::string& where) {
  return "理由: " + trouble_text(failure.trouble) + "\n" +
         "ファイルは今、次の場所にあります: " + where + "\n" +
         "同じファイルを何度もチェックしないよう、このファイルはもうチェックしません（中身が変わったときは、もう一度チェックします）。\n" +
         "「" + folder + "」フォルダの状態を確かめるか、このファイルをご自分で別の場所へ移してください。";
}

// Removes a name reserved by new_page_path that no page was written under.
void drop_reservation(const std::string& path) {
  std::optional<platform::FileIdentity> left = platform::file_identity(path);
  std::error_code ec;
  if (left && left->size == 0) std::filesystem::remove(files::to_path(path), ec);
}

bool same_file(const std::string& path, const std::optional<platform::FileIdentity>& before) {
  return before && platform::file_identity(path) == before;
}

// A file read and checked: the result page's text and how many
// appointments, or why the file gave none.
struct Checked {
  std::string html;
  std::size_t count = 0;
  std::optional<ReadFailure> failure;
  ResultEntry entry;  // what the list of results shows of the check
};

// The clinic's choice among several import configurations: the state's
// import_config, read afresh.
std::optional<std::string> chosen_import_config() {
  const Json state = load_state();
  auto it = state.find("import_config");
  if (it != state.end() && it->is_string()) return it->get<std::string>();
  return std::nullopt;
}

// Reads the file at `read_path` (`path` is how the log and the trace name
// it) and checks it against the month's shift schedule and the settings.
// A file that gives no appointment (an empty file, no configuration, none
// that fits, no record) comes back as its failure; any other throws.
Checked check_file(Watcher& w, const std::string& read_path, std::string_view path) {
  const FoundShift& found = w.shift();
  if (found.path && !found.shift) {
    // A schedule only adds checks: the list is checked without one.
    log("シフト表の読み込み失敗: " + log_value(*found.path) + "\n" + found.failure);
  }
  const std::string context = "予約一覧の読み込み: " + std::string(path);
  LoadedRecords loaded;
  try {
    loaded = load_records(read_path, chosen_import_config());
  } catch (...) {
    rethrow_with_context(context);
  }
  if (!loaded.reason.empty()) {
    log("取り込み設定の選択: " + log_value(files::file_name(read_path)) + " → " + loaded.config + "（" + loaded.reason + "）");
  }
  if (loaded.failure) {
    loaded.failure->add_context(context);
    return {"", 0, std::move(loaded.failure), {}};
  }
  if (w.hooks().check_delay.count() > 0) w.sleep(w.hooks().check_delay);
  const ShiftSchedule* schedule = found.shift ? &*found.shift : nullptr;
  PatrolResult checked = patrol(loaded.recs, schedule, &w.settings());
  return {w.with_result_notices(render_html(loaded.recs, checked.issues, checked.infos, schedule, &checked.stats,
                                            loaded.source, found.path ? files::file_name(*found.path) : "", true,
                                            &w.settings(), loaded.config),
                                loaded.recs),
          loaded.recs.size(), std::nullopt, checked_entry(files::file_name(path), loaded.recs, checked.issues)};
}

// Writes a page under a name of its own, then logs `done` followed by the
// page's name when `done` is given, so that the log never names a page that
// was not written; a name reserved for the page goes again when either
// fails, and a line that cannot be logged takes its page with it.
void write_new_page(const std::string& page, const std::string& html, const std::string& done = "") {
  try {
    write_page(page, html);
  } catch (...) {
    drop_reservation(page);
    throw;
  }
  if (done.empty()) return;
  try {
    log(done + files::file_name(page));
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(files::to_path(page), ec);
    throw;
  }
}

}  // namespace

ProcessResult process(Watcher& w, std::string_view path, std::optional<TimePoint> started) {
  const WatchPlaces& p = w.places();
  const std::string stamp = file_stamp(started ? *started : w.now());
  ProcessResult result;
  const Claim claim = claim_file(path);
  result.name = claim.name;
  if (claim.outcome == Claim::Outcome::gone) return result;
  if (claim.outcome == Claim::Outcome::held) {
    result.outcome = ProcessResult::Outcome::held;
    result.failure = claim.failure;
    return result;
  }
  const std::optional<platform::FileIdentity> before = platform::file_identity(claim.path);
  w.refresh_settings();
  std::string page;
  std::string html;
  std::optional<ReadFailure> failure;
  try {
    Checked checked = check_file(w, claim.path, path);
    failure = std::move(checked.failure);
    html = std::move(checked.html);
    // Rewritten while it was read (an export saved again over it): what was
    // checked is not what is there. It goes back to be taken up afresh.
    if (!failure && !same_file(claim.path, before)) {
      release_claim(claim);
      tidy_work_dir();
      log("チェック中にファイルが書き換わったため、もう一度チェックします: " + log_value(claim.name));
      result.outcome = ProcessResult::Outcome::replaced;
      return result;
    }
    if (!failure) {
      page = new_page_path(p.BASE, "ミオラ結果_", stamp);
      write_new_page(page, html, "実行完了: " + log_value(claim.name) + "（" + std::to_string(checked.count) + "件）→ ");
      list_result(page, stamp, std::move(checked.entry));
      result.outcome = ProcessResult::Outcome::checked;
    }
  } catch (...) {
    failure = read_failure_current();
  }
  const bool failed = failure.has_value();
  try {
    // The failure branch is outside the guard on purpose: when even the
    // unreadable-file page cannot be written, the caller has to hear of it.
    if (failed) {
      result.outcome = ProcessResult::Outcome::failed;
      log("実行エラー: " + log_value(path) + "\n" + failure->trace);
      page = new_page_path(p.BASE, "読み取れませんでした_", stamp);
      write_new_page(page,
                     w.with_settings_notice(render_error_html(claim.name, *failure, p.ERROR_DIR, ErrorFilePlace::moved)));
      list_result(page, stamp, unreadable_entry(claim.name));
    }
    const std::string folder = failed ? "エラー" : "済み";
    MoveOutcome moved = move_file(claim.path, failed ? p.ERROR_DIR : p.DONE_DIR, stamp, claim.name);
    result.moved = moved.moved_to.has_value();
    if (!result.moved) {
      result.failure = moved.failure;
      const std::string where = file_not_moved(w, claim, moved.failure, folder);
      if (failed) html = w.with_settings_notice(render_error_html(claim.name, *failure, where, ErrorFilePlace::stuck));
      write_page(page, with_notice(html, "このファイルを「" + folder + "」フォルダに移せませんでした",
                                   not_moved_notice(moved.failure, folder, where)));
    }
  } catch (...) {
    // Nothing is lost: the file goes back where the staff put it.
    release_claim(claim);
    tidy_work_dir();
    throw;
  }
  tidy_work_dir();
  result.page = page;
  open_path(page);
  return result;
}

ProcessResult check_in_place(Watcher& w, std::string_view path, std::optional<TimePoint> started) {
  const std::string stamp = file_stamp(started ? *started : w.now());
  const std::string own(path);
  ProcessResult result;
  result.name = files::file_name(path);
  w.refresh_settings();
  std::string page;
  std::optional<ReadFailure> failure;
  try {
    if (!platform::file_identity(own)) throw FileError("ファイルが見つかりません: " + log_value(own));
    Checked checked = check_file(w, own, path);
    failure = std::move(checked.failure);
    if (!failure) {
      page = new_page_path(w.places().BASE, "ミオラ結果_", stamp);
      write_new_page(page, checked.html,
                     "実行完了: " + log_value(own) + "（" + std::to_string(checked.count) + "件、元の場所のまま）→ ");
      list_result(page, stamp, std::move(checked.entry));
      result.outcome = ProcessResult::Outcome::checked;
    }
  } catch (...) {
    failure = read_failure_current();
  }
  if (failure) {
    // Unlike a dropped file, only the page's own failure reaches the caller.
    log("実行エラー: " + log_value(own) + "\n" + failure->trace);
    page = new_page_path(w.places().BASE, "読み取れませんでした_", stamp);
    const std::string folder = files::from_path(files::to_path(own).parent_path());
    write_new_page(page, w.with_settings_notice(render_error_html(result.name, *failure, folder, ErrorFilePlace::in_place)));
    list_result(page, stamp, unreadable_entry(result.name));
    result.outcome = ProcessResult::Outcome::failed;
  }
  result.page = page;
  open_path(page);
  return result;
}

}  // namespace sorune
