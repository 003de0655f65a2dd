/*
 * Settles whether finished files are filed under the drop folder or the data folder, and keeps the
 * readme, the notice page and the log in step with that choice. filing_place holds the rule and
 * works on its arguments alone, without touching the disk; inbox_synced finds the synced folder it
 * asks about. follow_filing_setting compares the rule's answer with the watcher's current places,
 * switches them when the done folder differs, then has the readme updated and calls
 * tell_filing_place. That call remembers the done folder in the watcher's state, so repeating it
 * stays silent until the folder changes.
 */
#include "watcher/filing_place.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "platform/owner_only.h"
#include "platform/sorune_paths.h"
#include "report/error_page.h"
#include "report/page_file.h"
#include "report/page_helpers.h"
#include "settings/sorune_settings.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "watcher/watcher.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

// filing_place builds the desktop folder by this same join, so a DONE_DIR with any other text
// means the data folder. The comparison is textual: change the join or the folder name in one
// place and the other must follow.
bool filed_in_data(const WatchPlaces& p) { return p.DONE_DIR != files::join(p.INBOX, "済み"); }

// The readme that says the files go into the data folder.
std::string data_readme(const WatchPlaces& p) {
  // SYNCED can be empty here: keep_readme builds this text for comparison even when the drop
  // folder is not synced.
  const std::string client = p.SYNCED ? p.SYNCED->client : "クラウド";
  return readme_text({
      "【チェックが終わったファイル】",
      "  このフォルダは " + client + " でインターネットにも保存されるため、",
      "  チェックが終わったファイルは、このパソコンの中の次のフォルダへ移します。",
      "  済み   … " + p.DONE_DIR,
      "  エラー … " + p.ERROR_DIR,
      "           （読み取れなかったファイル。そのとき案内のページが開きます）",
  });
}

}  // namespace

FilingPlace filing_place(std::string_view inbox, std::string_view base, const std::optional<SyncedFolder>& synced,
                         bool done_on_desktop) {
  // With base "/d", a synced folder and done_on_desktop false, the done folder is
  // "/d/取り込んだファイル/済み". With the setting on, or no synced folder, it is "済み" in the drop folder.
  if (synced && !done_on_desktop) {
    const std::string root = files::join(base, FILED_IN_DATA);
    return {files::join(root, "済み"), files::join(root, "エラー"), true};
  }
  return {files::join(inbox, "済み"), files::join(inbox, "エラー"), false};
}

std::optional<SyncedFolder> inbox_synced(std::string_view inbox) {
  SyncEnvironment env = sync_environment();
  // The path as written is tried first, so links are resolved only when it matches nothing.
  if (std::optional<SyncedFolder> as_written = synced_folder_of(inbox, env)) return as_written;
  if (IS_WIN) return std::nullopt;
  // A desktop (or home) that is a link into a synced folder.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(files::to_path(inbox), ec);
  if (ec) return std::nullopt;
  // The home folder is resolved too, so that it is spelled like the resolved drop folder when the
  // two are compared. If that fails, the home as written is used.
  const fs::path real_home = fs::weakly_canonical(files::to_path(env.home), ec);
  if (!ec) env.home = files::from_path(real_home);
  return synced_folder_of(files::from_path(real), env);
}

bool done_on_desktop_now() {
  const settings::Reading reading = settings::read();
  // An unusable settings file leaves `settings` empty, which gives false.
  return reading.settings && reading.settings->done_on_desktop;
}

std::string filing_readme(const WatchPlaces& p) { return filed_in_data(p) ? data_readme(p) : inbox_readme(); }

void keep_readme(const WatchPlaces& p, const WatchPlaces* before) {
  const std::string readme = files::join(p.INBOX, README_NAME);
  const std::string want = files::with_platform_line_ends(filing_readme(p));
  std::error_code ec;
  // symlink_status does not follow links, so a link under the readme's name is not a regular file
  // and is left alone, as is its target.
  const fs::file_status st = fs::symlink_status(files::to_path(readme), ec);
  if (fs::exists(st)) {
    // Whatever else stands under the readme's name (an edited readme, even
    // a folder) is the user's and stays.
    if (!fs::is_regular_file(st)) return;
    std::string now;
    // A readme that cannot be read cannot be recognised as sorune's own, so it is left as it is.
    try {
      now = files::read_all(readme, 64 << 10);
    } catch (...) {
      return;
    }
    auto as_written = [](const std::string& text) { return files::with_platform_line_ends(text); };
    // data_readme names the folders, so its text changes with the places. When the setting moves
    // filing back to the desktop, the file still holds the text for the old data folder, and only
    // the comparison with `before` recognises it.
    const bool own = now == as_written(inbox_readme()) || now == as_written(data_readme(p)) ||
                     (before && now == as_written(data_readme(*before)));
    if (now == want || !own) return;
  }
  try {
    files::write_all(readme, want);
  } catch (...) {
    // The readme is only a help; the drop folder works without it.
  }
}

std::string filing_notice_html(const WatchPlaces& p) {
  // Escaped once here, since the name goes into the markup below as it is; the paths are escaped
  // by the lambda.
  const std::string client = esc(p.SYNCED ? p.SYNCED->client : "クラウド");
  auto path = [](const std::string& text) { return "<span class=\"path\">" + esc(text) + "</span>"; };
  return "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
         "<title>sorune ｜ チェックが終わったファイルの置き場所</title>\n<style>"
         "body{margin:0;color:#274b40;line-height:1.8;font-family:-apple-system,\"Hiragino Kaku Gothic ProN\","
         "\"Yu Gothic\",Meiryo,sans-serif;background:#e8f6f3;padding:0 12px}"
         ".box{max-width:660px;margin:32px auto;padding:20px 18px;background:#fff;border:2px solid #26a69a;"
         "border-radius:22px}"
         ".box img{display:block;margin:0 auto;width:96px;height:96px;border-radius:50%;object-fit:cover}"
         ".t{font-size:21px;font-weight:900;color:#00695c;text-align:center;margin:6px 0 10px}"
         "p{margin:0 0 10px;font-size:15px}ul{margin:0 0 10px;padding-left:1.3em;font-size:15px}"
         ".path{font-family:Consolas,Menlo,monospace;font-size:13px;background:#eceff1;border-radius:6px;"
         "padding:1px 6px;word-break:break-all;overflow-wrap:anywhere}"
         ".s{font-size:13px;color:#5c7a70}a{color:#00796b}"
         "</style>\n</head>\n<body>\n<div class=\"box\">\n" +
         sorune_img("normal") +
         "<div class=\"t\">チェックが終わったファイルは、このパソコンの中に置きます</div>\n"
         "<p>デスクトップの「sorune_取込」フォルダは、<b>" + client + "</b> が同期するフォルダ（" + path(p.SYNCED ? p.SYNCED->root : "") +
         "）の中にあります。ここにあるファイルは、インターネット上（クラウド）にも保存されます。</p>\n"
         "<p>予約一覧には患者さんのお名前などが入っています。そこで、チェックが終わったファイルは「sorune_取込」からすぐに、"
         "<b>このパソコンの中だけにある</b>次のフォルダへ移します。</p>\n<ul>\n"
         "<li>済み（チェックが終わったファイル）: " + path(p.DONE_DIR) + "</li>\n"
         "<li>エラー（読み取れなかったファイル）: " + path(p.ERROR_DIR) + "</li>\n</ul>\n"
         "<p>これまでにデスクトップの「済み」「エラー」に入ったファイルは、そのまま残っています。要らなければ消してください"
         "（消さなくても、保存する期間がすぎると sorune が消します）。</p>\n"
         "<p class=\"s\">デスクトップの「済み」「エラー」に置きたいときは、<a href=\"" + std::string(SETTINGS_SCREEN) +
         "\">sorune設定画面</a>の「済み・エラーをデスクトップに置く」をオンにします（ファイルはインターネットにも保存されるようになります）。"
         "くわしくは <a href=\"" + std::string(QA_PAGE_NAME) + "#q-data\">ソルネちゃんのQ&amp;A</a> へ。</p>\n"
         "</div>\n</body>\n</html>\n";
}

void tell_filing_place(Watcher& w) {
  const WatchPlaces& p = w.places();
  if (!p.SYNCED) return;
  const Json& state = w.state();
  auto told = state.find(std::string(FILING_TOLD_KEY));
  // Only the last folder told of is kept, so a switch to the desktop and back is told both times.
  // The is_string test keeps a value of another type from making get throw; it counts as not told.
  if (told != state.end() && told->is_string() && told->get<std::string>() == p.DONE_DIR) return;
  const std::string where = p.SYNCED->client + " が同期するフォルダ（" + log_value(p.SYNCED->root) + "）";
  if (filed_in_data(p)) {
    const std::string page = files::join(p.BASE, FILING_NOTICE_PAGE);
    try {
      write_page(page, filing_notice_html(p));
      open_path(page);
    } catch (...) {
      // The readme and the Q&A say it as well.
    }
    log("取り込みフォルダが " + where + " の中にあるため、チェックが終わったファイルはこのパソコンの中の「" +
        log_value(files::from_path(files::to_path(p.DONE_DIR).parent_path())) + "」に置きます（済み・エラー）");
  } else {
    log("取り込みフォルダは " + where + " の中にありますが、設定 done_on_desktop により、チェックが終わったファイルも"
        "デスクトップの「済み」「エラー」に置きます（インターネットにも保存されます）");
  }
  // Saved last: if logging throws, the key stays unchanged and the next call tells again. A page
  // that could not be written or opened does not prevent the save, so it is not tried again for
  // this folder.
  w.change_state(StateChange().set(std::string(FILING_TOLD_KEY), p.DONE_DIR));
}

void follow_filing_setting(Watcher& w) {
  const WatchPlaces& p = w.places();
  // Without a synced folder filing_place ignores the setting, so there is nothing to follow.
  if (!p.SYNCED) return;
  const FilingPlace want = filing_place(p.INBOX, p.BASE, p.SYNCED, w.settings().done_on_desktop);
  // Comparing the done folder is enough, because filing_place derives the error folder from the
  // same parent.
  if (want.done_dir != p.DONE_DIR) {
    // Copied before the refresh: keep_readme needs the old paths to recognise the readme written
    // for them.
    const WatchPlaces before = p;
    refile_places(want.done_dir, want.error_dir);
    w.refresh_places();
    std::error_code ec;
    platform::make_owner_folders(want.done_dir, ec);  // as ensure_inbox: a failure shows at the move
    keep_readme(w.places(), &before);
  }
  // Called even when the place is unchanged, so that a synced drop folder is also told of when no
  // setting was switched.
  tell_filing_place(w);
}

}  // namespace sorune
