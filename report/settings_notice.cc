/*
 * Puts a warning on a page when the live settings have a problem, with a link to the settings
 * screen. The link is made separately by settings_screen_href and passed in, because its form
 * depends on the folder the page is in.
 */
#include "report/settings_notice.h"

#include <filesystem>
#include <system_error>

#include "platform/path_text.h"
#include "report/page_notice.h"

namespace sorune {

namespace {

bool same_folder(std::string_view a, std::string_view b) {
  std::error_code ec;
  // Compares the folders themselves, so two spellings of one folder count as equal. If the
  // comparison fails, for instance because a folder does not exist, the texts decide.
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
  return with_notice(html, "医院設定.json の設定を使えませんでした", text,
                     NoticeLink{std::string(screen_href), "設定画面を開く（" + std::string(SETTINGS_SCREEN) + "）"});
}

std::string settings_screen_href(std::string_view page_dir, std::string_view data_dir) {
  // In the same folder the bare file name is enough, and the link survives moving the folder.
  if (same_folder(page_dir, data_dir)) return SETTINGS_SCREEN;
  return internal::file_url(files::join(data_dir, SETTINGS_SCREEN));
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
