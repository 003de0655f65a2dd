// The watcher's places and the three services around the drop folder: the
// drop folder itself with its readme, the log and the state file.
#include "watcher/watch_patrol.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "platform/sorune_paths.h"
#include "watcher/local_time.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

WatchPlaces& stored_places() {
  static WatchPlaces p = internal::compute_places();
  return p;
}

void make_folder(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(files::to_path(dir), ec);
  if (ec) throw FileError("フォルダを作れません: " + dir + "（" + ec.message() + "）");
}

}  // namespace

namespace internal {

WatchPlaces compute_places() {
  WatchPlaces p;
  p.BASE = data_dir();
  p.DESKTOP = desktop_dir();
  p.INBOX = files::join(p.DESKTOP, "sorune_取込");
  p.DONE_DIR = files::join(p.INBOX, "済み");
  p.ERROR_DIR = files::join(p.INBOX, "エラー");
  p.STATE_FILE = files::join(p.BASE, ".watch_state.json");
  p.LOG_FILE = files::join(p.BASE, "watch_log.txt");
  return p;
}

void reset_places() { stored_places() = compute_places(); }

}  // namespace internal

const WatchPlaces& places() { return stored_places(); }

std::string inbox_readme(bool windows) {
  std::string bar;
  for (int i = 0; i < 24; ++i) bar += "━";
  const std::string lines[] = {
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
      "【フォルダの意味】",
      "  済み   … チェックが終わったファイル",
      "  エラー … 読み取れなかったファイル",
      "           （そのとき案内のページが開きます）",
      "",
      "※ このメモは消してしまっても問題ありません。",
  };
  std::string text = "\xEF\xBB\xBF";
  for (const std::string& line : lines) text += line + (windows ? "\r\n" : "\n");
  return text;
}

void ensure_inbox() {
  const WatchPlaces& p = places();
  make_folder(p.INBOX);
  make_folder(p.DONE_DIR);
  const std::string readme = files::join(p.INBOX, README_NAME);
  std::error_code ec;
  // Whatever stands under the readme's name (an edited readme, even a
  // folder) is the user's and stays.
  if (fs::exists(fs::symlink_status(files::to_path(readme), ec))) return;
  try {
    files::write_all(readme, inbox_readme(IS_WIN));
  } catch (...) {
    // The readme is only a help; the drop folder works without it.
  }
}

void log(std::string_view msg) {
  const std::string& path = places().LOG_FILE;
  std::string entry = log_time_text(std::chrono::system_clock::now()) + " ";
  // File names and failure texts come from outside: the log stays valid
  // UTF-8 with one entry per line start, whatever they held.
  entry += safe_text::clean(msg);
  entry += '\n';
  entry = files::with_line_ends(entry, IS_WIN);
  // A manual check may append while the watcher does: the whole entry goes
  // out in one write to a file opened for appending, so entries never mix.
  std::ofstream out(files::to_path(path), std::ios::binary | std::ios::app);
  if (!out) throw FileError("記録ファイルに書き込めません: " + path);
  out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
  out.close();
  if (!out) throw FileError("記録ファイルに書き込めません: " + path);
}

Json load_state() {
  try {
    const std::string bytes = files::read_all(places().STATE_FILE);
    // The state is plain UTF-8; a file saved with a byte-order mark by an
    // editor counts as damaged rather than being guessed at.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return Json::object();
    Json doc = json::parse(bytes);
    return doc.is_object() ? doc : Json::object();
  } catch (...) {
    return Json::object();
  }
}

void save_state(const Json& state) {
  // Replaced whole or not at all: a crash in the middle of the write leaves
  // the old state, never half a file.
  files::write_all(places().STATE_FILE, json::dump_line(state));
}

}  // namespace sorune
