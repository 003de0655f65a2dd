// Processing one appointment file: claim it, read it, check it, write the
// page, file it into 済み or エラー, open the page.
#include "watcher/process.h"

#include <algorithm>
#include <filesystem>
#include <set>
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
#include "watcher/check_history.h"
#include "watcher/local_time.h"
#include "watcher/marks_file.h"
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

// Whether the failure in flight is a write that found no room.
bool no_room_current() {
  const std::optional<FileFault> fault = file_fault_current();
  return fault && fault->trouble == platform::FileTrouble::disk_full;
}

bool same_file(const std::string& path, const std::optional<platform::FileIdentity>& before) {
  return before && platform::file_identity(path) == before;
}

// A file read and checked: the result page's text and how many
// appointments, or why the file gave none; what the check found per day,
// for the history once its page is written.
struct Checked {
  std::string html;
  std::size_t count = 0;
  std::optional<ReadFailure> failure;
  CheckHistory days = {};
  ResultEntry entry = {};  // what the list of results shows of the check
};

// What the earlier checks and the staff's marks tell of this check's
// findings. Neither a damaged history nor a marks file that cannot be used
// stops the check: the first counts as empty, the second is named on the
// page.
Review review_of_check(const WatchPlaces& p, const PatrolResult& checked, const std::set<std::string>& covered,
                       TimePoint at) {
  const std::string marks_path = files::join(p.BASE, MARKS_FILE_NAME);
  MarksRead marks = read_marks(marks_path);
  if (!marks.problem.empty()) {
    log(std::string(MARKS_FILE_NAME) + " を使えません（確認済みの印なしでチェックします）: " + log_value(marks.problem));
  }
  Review review = review_check(checked.issues, covered, read_history(p.BASE, at), log_time_text(at), marks.marks,
                               local_day_hour(at).date);
  review.marks_file = marks_path;
  review.marks_problem = marks.problem;
  return review;
}

// The entry of a checked list in the list of results, with how many of its
// findings are new and how many handled.
ResultEntry reviewed_entry(std::string_view source, const std::vector<AppointmentRecord>& recs,
                           const std::vector<Issue>& issues, const Review& review) {
  ResultEntry entry = checked_entry(source, recs, issues);
  std::size_t fresh = 0, handled = 0;
  for (const FindingReview& f : review.findings) {
    if (f.status == FindingStatus::kNew) ++fresh;
    if (f.status == FindingStatus::kHandled) ++handled;
  }
  if (!review.first_check()) entry.new_count = fresh;
  entry.handled_count = handled;
  return entry;
}

// Puts the check of `page` into the history, kept as long as the clinic's
// keep_days (all of it while the settings in use are not the clinic's: a
// default period must not cut a longer one short); a history that cannot be
// written costs a log line, never the check.
void record_in_history(Watcher& w, CheckHistory days, const std::string& page, TimePoint at) {
  for (auto& [day, record] : days) record.page = files::file_name(page);
  try {
    record_check(w.places().BASE, days, at, w.settings_are_the_clinics() ? w.settings().keep_days : 0);
  } catch (...) {
    log("チェックの記録を保存できません（次のページは前回との比較なしになります）:\n" + failure_trace_current());
  }
}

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
Checked check_file(Watcher& w, const std::string& read_path, std::string_view path, TimePoint at) {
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
  std::set<std::string> covered;
  for (const AppointmentRecord& r : loaded.recs) covered.insert(r.date());
  const Review review = review_of_check(w.places(), checked, covered, at);
  return {w.with_result_notices(render_html(loaded.recs, checked.issues, checked.infos, schedule, &checked.stats,
                                            loaded.source, found.path ? files::file_name(*found.path) : "", true,
                                            &w.settings(), loaded.config, &review),
                                loaded.recs),
          loaded.recs.size(), std::nullopt, day_records(checked.issues, covered, log_time_text(at), ""),
          reviewed_entry(files::file_name(path), loaded.recs, checked.issues, review)};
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
  const TimePoint at = started ? *started : w.now();
  const std::string stamp = file_stamp(at);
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
    Checked checked = check_file(w, claim.path, path, at);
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
      record_in_history(w, std::move(checked.days), page, at);
      list_result(page, stamp, std::move(checked.entry));
      result.outcome = ProcessResult::Outcome::checked;
    }
  } catch (...) {
    // No room to write is no fault of the file: it goes back, unblamed.
    if (no_room_current()) {
      release_claim(claim);
      tidy_work_dir();
      throw;
    }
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
  const TimePoint at = started ? *started : w.now();
  const std::string stamp = file_stamp(at);
  const std::string own(path);
  ProcessResult result;
  result.name = files::file_name(path);
  w.refresh_settings();
  std::string page;
  std::optional<ReadFailure> failure;
  try {
    if (!platform::file_identity(own)) throw FileError("ファイルが見つかりません: " + log_value(own));
    Checked checked = check_file(w, own, path, at);
    failure = std::move(checked.failure);
    if (!failure) {
      page = new_page_path(w.places().BASE, "ミオラ結果_", stamp);
      write_new_page(page, checked.html,
                     "実行完了: " + log_value(own) + "（" + std::to_string(checked.count) + "件、元の場所のまま）→ ");
      record_in_history(w, std::move(checked.days), page, at);
      list_result(page, stamp, std::move(checked.entry));
      result.outcome = ProcessResult::Outcome::checked;
    }
  } catch (...) {
    if (no_room_current()) throw;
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
