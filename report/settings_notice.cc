/*
 * Puts a notice on a page that was checked while the settings file could not be used, and works
 * out how a page links to the screens in the data folder. The link comes first: data_page_href
 * compares the two folders and gives a bare name or a file: URL, and with_settings_notice takes
 * that address and adds the restore anchor where it is wanted.
 */
#include "report/settings_notice.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "platform/path_text.h"
#include "report/page_notice.h"

namespace sorune {

namespace {

bool same_folder(std::string_view a, std::string_view b) {
  std::error_code ec;
  // The file system is asked first, so two spellings of one folder match. When it cannot answer,
  // for instance because a folder is missing, the texts are compared as written.
  if (std::filesystem::equivalent(files::to_path(a), files::to_path(b), ec)) return true;
  return !ec ? false : a == b;
}

}  // namespace

std::string with_settings_notice(std::string_view html, const LiveSettings& live, std::string_view screen_href) {
  if (live.problem().empty()) return std::string(html);
  std::string text = "ファイル: " + live.path() + "\n理由: " + live.problem() + "\n";
  text += live.on_defaults()
              ? "このチェックは、はじめから入っている設定（初期値）で行いました。医院名や診療時間、チェアなどが、この医院のものと違うことがあります。\n"
              : "このチェックは、前に読み込めた設定のまま行いました。\n";
  text += "設定画面で直して保存すると、次にチェックするファイルから新しい設定で確認します。";
  std::vector<NoticeLink> links{{std::string(screen_href), "設定画面を開く（" + std::string(SETTINGS_SCREEN) + "）"}};
  // Only a copy that is there is offered: it holds the last file that could
  // be used, byte for byte.
  if (files::exists(live.backup_path())) {
    text += "\n最後に使えた設定は、同じフォルダの「" + std::string(SETTINGS_BACKUP_NAME) +
            "」に残してあります。下の「最後に使えた設定に戻す」から、その設定に戻せます。";
    // The anchor can simply be appended: file_url writes a "#" of a folder name as %23, so it
    // cannot be mistaken for the start of the anchor.
    links.push_back({std::string(screen_href) + std::string(RESTORE_ANCHOR), "最後に使えた設定に戻す"});
  }
  return with_notice(html, "医院設定.json の設定を使えませんでした", text, links);
}

std::string data_page_href(std::string_view page_dir, std::string_view data_dir, std::string_view name) {
  if (same_folder(page_dir, data_dir)) return std::string(name);
  return internal::file_url(files::join(data_dir, name));
}

std::string settings_screen_href(std::string_view page_dir, std::string_view data_dir) {
  return data_page_href(page_dir, data_dir, SETTINGS_SCREEN);
}

namespace internal {

std::string file_url(std::string_view path) {
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // C:/x -> /C:/x; //server/share stays, and becomes file://server/share.
  if (p.size() >= 2 && p[1] == ':') p.insert(p.begin(), '/');
  std::string url = p.rfind("//", 0) == 0 ? "file:" : "file://";
  static const char* hex = "0123456789ABCDEF";
  // The bytes are read as unsigned so that c >> 4 stays within 0 to 15; a negative char would
  // index outside hex. The byte 0xE3 becomes "%E3".
  for (unsigned char c : p) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

}  // namespace internal

}  // namespace sorune
