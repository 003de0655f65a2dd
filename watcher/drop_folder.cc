/*
 * Works out the watcher's folders and decides which files in the drop folder are exports. The
 * places live in one static object that every function here reads through places(), and
 * refile_places and reset_places change it in place. Choosing files builds on list_matching, with
 * export_name applied before a name is judged, so that the test and the sorting by extension see
 * the same name.
 */
#include "watcher/drop_folder.h"

#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "import/file_kind.h"
#include "platform/owner_only.h"
#include "platform/platform.h"
#include "platform/sorune_paths.h"
#include "watcher/file_pattern.h"
#include "watcher/filing_place.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

// Computed on the first call, then shared. Callers of places() hold a reference to this object, so
// they see later changes too; a string that must outlast a change has to be copied.
WatchPlaces& stored_places() {
  static WatchPlaces p = internal::compute_places();
  return p;
}

void make_folder(const std::string& dir) {
  std::error_code ec;
  platform::make_owner_folders(dir, ec);
  if (ec) throw FileError("フォルダを作れません: " + dir + "（" + ec.message() + "）");
}

}  // namespace

namespace internal {

WatchPlaces compute_places() {
  WatchPlaces p;
  p.BASE = data_dir();
  p.DESKTOP = desktop_dir();
  p.INBOX = files::join(p.DESKTOP, "sorune_取込");
  // Off the desktop when a sync client would upload them.
  p.SYNCED = inbox_synced(p.INBOX);
  // Needs INBOX, BASE and SYNCED, so those are filled in first.
  const FilingPlace filing = filing_place(p.INBOX, p.BASE, p.SYNCED, done_on_desktop_now());
  p.DONE_DIR = filing.done_dir;
  p.ERROR_DIR = filing.error_dir;
  p.WORK_DIR = files::join(p.INBOX, "チェック中");
  p.STATE_FILE = files::join(p.BASE, ".watch_state.json");
  p.LOG_FILE = files::join(p.BASE, "watch_log.txt");
  return p;
}

void reset_places() { stored_places() = compute_places(); }

}  // namespace internal

const WatchPlaces& places() { return stored_places(); }

// Changes the two folders in memory only: it creates no folder and moves no file.
void refile_places(std::string done, std::string error) {
  stored_places().DONE_DIR = std::move(done);
  stored_places().ERROR_DIR = std::move(error);
}

std::string readme_text(const std::vector<std::string>& where_files_go) {
  std::string bar;
  // Appended as a string because the character takes several bytes in UTF-8, so the fill
  // constructor of std::string cannot repeat it.
  for (int i = 0; i < 24; ++i) bar += "━";
  std::vector<std::string> lines = {
      "🦷 sorune（ソルネ）の 予約一覧おきば",
      bar,
      "",
      "【ここに入れるもの】",
      "  予約システムから書き出した「予約一覧」",
      "  （CSV・Excel・PDF）",
      "",
      "【入れたあと】",
      "  何もしなくて大丈夫です。",
      "  数秒で自動チェックが走り、結果がブラウザで開きます。",
      "",
  };
  lines.insert(lines.end(), where_files_go.begin(), where_files_go.end());
  lines.push_back("");
  lines.push_back("※ このメモは消してしまっても問題ありません。");
  std::string text = "\xEF\xBB\xBF";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string inbox_readme() {
  return readme_text({
      "【フォルダの意味】",
      "  済み   … チェックが終わったファイル",
      "  エラー … 読み取れなかったファイル",
      "           （そのとき案内のページが開きます）",
  });
}

void ensure_inbox() {
  const WatchPlaces& p = places();
  // Made first, since DONE_DIR may lie inside it; a failure here throws before anything else is
  // tried.
  make_folder(p.INBOX);
  // Without 済み the watcher still checks every file; each one that cannot
  // be filed there says so on its page.
  std::error_code done_ec;
  platform::make_owner_folders(p.DONE_DIR, done_ec);
  keep_readme(p);
}

// "予約.csv. ." becomes "予約.csv", and "..." becomes empty. Going byte by byte cannot cut a
// character, as UTF-8 uses these two byte values for nothing else.
std::string export_name(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
  return std::string(name.substr(0, end));
}

bool is_export_name(std::string_view name) {
  const std::string taken = export_name(name);
  // The empty test has to come first, because front() needs at least one character.
  if (taken.empty() || taken.front() == '.' || taken.rfind("~$", 0) == 0) return false;
  return file_kind(taken).has_value();
}

std::vector<std::string> collect_inbox() {
  const std::string& inbox = places().INBOX;
  std::vector<std::string> out;
  // Listed once; each extension's files then in listing order.
  std::vector<std::string> listed;
  for (const std::string& path : list_matching(inbox, "*")) {
    if (is_export_name(files::file_name(path)) && !platform::is_hidden_file(path)) listed.push_back(path);
  }
  // With .csv ahead of .pdf in FILE_KINDS, a listing of b.pdf, a.csv, c.csv comes out as a.csv,
  // c.csv, b.pdf.
  for (const FileKindEntry& entry : FILE_KINDS) {
    for (const std::string& path : listed) {
      // Compares the extension of the trimmed name. With the raw name, "予約.csv." would pass
      // is_export_name above and then match no extension here.
      if (files::extension_lower(export_name(files::file_name(path))) == entry.extension) out.push_back(path);
    }
  }
  return out;
}

std::optional<std::string> newest(std::string_view pattern) {
  std::optional<std::string> best;
  // Has no meaningful value until `best` is set, which is why the comparison below tests `best`
  // first.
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

}  // namespace sorune
