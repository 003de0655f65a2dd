#include "watcher/results_list.h"

#include <optional>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/file_lock.h"
#include "report/page_file.h"
#include "report/results_page.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"

namespace sorune {

namespace {

// The entries as the data file holds them; none when it is missing. A file
// that is there but cannot be used is logged and started afresh: the pages
// it listed stay, and the next checks list again.
std::vector<ResultEntry> read_results(const std::string& path) {
  if (!files::exists(path)) return {};
  try {
    return results_from_json(json::parse(files::read_all(path, 16u << 20)));
  } catch (...) {
    log("結果の一覧のデータを読めないため、作り直します: " + log_value(path) + "\n" + failure_trace_current());
  }
  return {};
}

// The turn at the list, read, changed by `change`, written back.
template <typename Change>
void update_results(Change change) {
  const std::string& base = places().BASE;
  const std::string lock_path = files::join(base, RESULTS_LOCK_NAME);
  std::optional<platform::FileLock> lock;
  try {
    lock.emplace(lock_path, platform::LockWait::until_free);
  } catch (const std::system_error& e) {
    throw FileError("結果の一覧の順番待ちの目印「" + log_value(lock_path) + "」を作れません（" + e.code().message() + "）");
  }
  const std::string data = files::join(base, RESULTS_DATA_NAME);
  std::vector<ResultEntry> entries = read_results(data);
  change(entries);
  drop_gone(entries, [&](const std::string& page) { return files::exists(files::join(base, page)); });
  // The data first: a page written from it can always be written again.
  files::write_all(data, json::dump_line(results_json(entries)));
  write_page(files::join(base, RESULTS_INDEX_PAGE), results_index_html(entries));
}

void log_failure() {
  try {
    log("結果の一覧を書き直せませんでした:\n" + failure_trace_current());
  } catch (...) {
    // The log cannot be written either; the check itself went through.
  }
}

}  // namespace

void list_result(std::string_view page_path, std::string_view stamp, ResultEntry entry) {
  try {
    entry.page = files::file_name(page_path);
    entry.stamp = std::string(stamp);
    update_results([&](std::vector<ResultEntry>& entries) { add_result(entries, std::move(entry)); });
  } catch (...) {
    log_failure();
  }
}

void refresh_results_list() {
  try {
    update_results([](std::vector<ResultEntry>&) {});
  } catch (...) {
    log_failure();
  }
}

}  // namespace sorune
