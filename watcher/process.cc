// Processing one appointment file: read it, check it, write the page, move
// the file out of the drop folder, open the page.
#include "watcher/process.h"

#include <filesystem>
#include <system_error>

#include "check/patrol.h"
#include "common/error.h"
#include "common/files.h"
#include "import/import_config.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "import/sorune_import.h"
#include "platform/sorune_paths.h"
#include "report/error_page.h"
#include "report/page_file.h"
#include "report/report_html.h"
#include "watcher/file_pattern.h"
#include "watcher/local_time.h"
#include "watcher/watch_patrol.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

bool is_spreadsheet(const std::string& ext) {
  return ext == ".csv" || ext == ".xls" || ext == ".xlsx" || ext == ".xlsm";
}

// The name in `dir` that the file gets: "{stamp}_{name}", or, when that is
// taken, "{stamp}_2_{name}", "{stamp}_3_{name}" and so on. A taken name is
// an earlier export of the same name processed within the same second (a
// manual check beside the watcher, say); replacing it would delete that
// export for good, so both are kept. Absent when no free name is found.
std::optional<fs::path> free_target(const fs::path& dir, std::string_view stamp, const std::string& name) {
  for (int n = 1; n <= 999; ++n) {
    std::string prefix = std::string(stamp) + "_" + (n == 1 ? "" : std::to_string(n) + "_");
    fs::path target = dir / files::to_path(prefix + name);
    std::error_code ec;
    fs::file_status st = fs::symlink_status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
    if (!fs::exists(st)) return target;
  }
  return std::nullopt;
}

// Copies `src` to `target` with its modification time, then deletes `src`.
// A copy that did not come out whole is removed again; when only the delete
// fails, the copy stays and so does the original.
void copy_then_delete(const fs::path& src, const fs::path& target) {
  std::error_code ec;
  // copy_options::none refuses to replace a file that appeared meanwhile.
  fs::copy_file(src, target, fs::copy_options::none, ec);
  if (!ec) {
    fs::file_time_type t = fs::last_write_time(src, ec);
    if (!ec) fs::last_write_time(target, t, ec);
  }
  if (ec) {
    std::error_code ignored;
    if (fs::exists(target, ignored)) fs::remove(target, ignored);
    return;
  }
  fs::remove(src, ec);
}

}  // namespace

std::optional<std::string> choose_import_config() {
  std::vector<std::string> paths;
  for (const auto& [display, path] : list_configs()) {
    // Files whose names begin with "_" are samples to copy from, never used.
    if (files::file_name(path).rfind('_', 0) != 0) paths.push_back(path);
  }
  if (paths.empty()) return std::nullopt;
  if (paths.size() == 1) return paths.front();
  const Json state = load_state();
  auto wanted = state.find("import_config");
  if (wanted != state.end() && wanted->is_string()) {
    const std::string& name = wanted->get_ref<const std::string&>();
    for (const std::string& path : paths) {
      if (files::file_name(path) == name) return path;
    }
  }
  return paths.front();
}

LoadedRecords load_records(std::string_view path) {
  const std::string file_name = files::file_name(path);
  if (is_spreadsheet(files::extension_lower(path))) {
    std::optional<std::string> config_path = choose_import_config();
    if (!config_path) throw ReadError(std::string(NO_CONFIG_MESSAGE));
    ImportConfig config = load_config(*config_path);
    return {read_any(path, config), config.name ? *config.name : file_name};
  }
  return {clean(parse_pdf(path)), file_name};
}

std::optional<std::string> newest(std::string_view pattern) {
  std::optional<std::string> best;
  fs::file_time_type best_time;
  for (const std::string& path : list_matching(places().DESKTOP, pattern)) {
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(files::to_path(path), ec);
    if (ec) continue;  // gone since the listing
    // Strictly later only: among equal times the first listed stays.
    if (!best || t > best_time) {
      best = path;
      best_time = t;
    }
  }
  return best;
}

void move_file(std::string_view path, std::string_view folder, std::string_view stamp) {
  try {
    const fs::path src = files::to_path(path);
    const fs::path dir = files::to_path(folder);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return;
    std::optional<fs::path> target = free_target(dir, stamp, files::file_name(path));
    if (!target) return;
    fs::rename(src, *target, ec);
    // Renaming fails across volumes (a 済み folder on another drive);
    // copying gets the file there all the same.
    if (ec) copy_then_delete(src, *target);
  } catch (...) {
    // A failed move leaves the file in the drop folder, where the next pass
    // finds it again; nothing is lost.
  }
}

void process(std::string_view path, std::chrono::system_clock::time_point started) {
  const WatchPlaces& p = places();
  const std::string stamp = file_stamp(started);
  const std::string file_name = files::file_name(path);
  std::string page;
  std::string trace;
  bool failed = false;
  try {
    std::optional<std::string> shift_path = newest("*勤務予定表*.pdf");
    std::optional<ShiftSchedule> shift;
    if (shift_path) {
      try {
        shift = parse_shift(*shift_path);
      } catch (...) {
        // A schedule only adds checks: the list is checked without one.
        log("シフト表の読み込み失敗: " + *shift_path + "\n" + failure_trace_current());
      }
    }
    LoadedRecords loaded;
    try {
      loaded = load_records(path);
    } catch (...) {
      rethrow_with_context("予約一覧の読み込み: " + std::string(path));
    }
    if (loaded.recs.empty()) throw ReadError(std::string(NO_RECORDS_MESSAGE));
    const ShiftSchedule* schedule = shift ? &*shift : nullptr;
    PatrolResult result = patrol(loaded.recs, schedule);
    page = files::join(p.BASE, "ミオラ結果_" + stamp + ".html");
    std::string html = render_html(loaded.recs, result.issues, result.infos, schedule, &result.stats, loaded.source,
                                   shift_path ? files::file_name(*shift_path) : "", true);
    log("実行完了: " + file_name + "（" + std::to_string(loaded.recs.size()) + "件）→ " + files::file_name(page));
    write_page(page, html);
    move_file(path, p.DONE_DIR, stamp);
  } catch (...) {
    failed = true;
    trace = failure_trace_current();
  }
  // The failure branch is outside the guard on purpose: when even the
  // unreadable-file page cannot be written, the caller has to hear of it.
  if (failed) {
    log("実行エラー: " + std::string(path) + "\n" + trace);
    page = files::join(p.BASE, "読み取れませんでした_" + stamp + ".html");
    write_page(page, render_error_html(file_name, trace, p.ERROR_DIR));
    move_file(path, p.ERROR_DIR, stamp);
  }
  open_path(page);
}

void process(std::string_view path) { process(path, std::chrono::system_clock::now()); }

}  // namespace sorune
