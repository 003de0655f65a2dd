// First-run setup: creates what is missing for one user (the clinic settings
// file, the import configurations, the help pages, the drop folder, the
// log-in registration of the watcher) and leaves everything that exists
// alone. Every run mode starts with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "platform/sorune_paths.h"
#include "settings/sorune_settings.h"

namespace sorune {

// The display names of what one setup created, in the order of its steps.
using MadeList = std::vector<std::string>;
inline constexpr std::string_view MADE_SETTINGS = "医院設定.json";
inline constexpr std::string_view MADE_CONFIG_FOLDER = "取り込み設定フォルダ";
inline constexpr std::string_view MADE_AUTOSTART = "自動起動の登録";
inline constexpr std::string_view MADE_DESKTOP_LINK = "デスクトップの「rovuzu」";

// The pages copied from the bundle folder into the data folder.
inline constexpr std::string_view SETTINGS_PAGE = SETTINGS_SCREEN;
inline constexpr std::string_view QA_PAGE = "ソルネちゃんのQ&A.html";
inline constexpr std::string_view WELCOME_PAGE = "ようこそ.html";
// Writes an import configuration from a sample export.
inline constexpr std::string_view IMPORT_CONFIG_PAGE = "取り込み設定画面.html";

// The settings file's text: `defaults` indented by two spaces, non-ASCII as
// is, no line end at the end (written with the platform's line ends).
std::string settings_file_text(const Json& defaults);

// The settings page as setup copies it: `page` with `data_folder` written
// into its placeholder as a JSON string, so that the page can say where
// 医院設定.json belongs. A page without the placeholder comes back as it is.
std::string settings_page_text(std::string_view page, std::string_view data_folder);

// The summary notice of the setup mode listing `made`, then the data folder.
std::string summary_notice(const MadeList& made, std::string_view data_folder);

// What the log-in registration needs from the world. The real one describes
// the running platform; tests describe each platform with fakes. Neither
// Windows nor macOS means a free desktop (Linux and the like).
struct Registration {
  bool windows = IS_WIN;
  bool mac = IS_MAC;
  std::string exe;      // the running executable
  std::string startup;  // the Windows Startup folder
  std::string desktop;  // the desktop folder
  std::function<bool(const std::string& link, const std::string& target, const std::string& args)> make_shortcut;
  std::function<bool(const std::string& exe)> mac_autostart;
  std::string mac_app_root;  // what the macOS desktop link points at
  std::string autostart;     // the freedesktop autostart folder
  std::string icon;          // the picture of the freedesktop entries; "" for none
  std::function<void(const std::string& launcher)> trust_launcher;  // see desktop_entry.h
};
Registration real_registration();

// Registers the watcher to start at log-in and makes the desktop shortcut
// (Windows), link (macOS) or launcher (free desktops: "sorune-watch.desktop"
// in the autostart folder, "rovuzu.desktop" on the desktop) when missing,
// adding what it made to `made`. Existing entries are never rewritten.
// Failures only leave entries out.
void register_autostart(const Registration& reg, MadeList& made);

// Runs the setup and returns the made list (empty when nothing was missing).
// Unless `quiet`, a non-empty list is shown in the summary notice. Throws
// when the settings file cannot be written, the configuration folder cannot
// be made, the settings cannot be built from the file, or the drop folder
// cannot be prepared; copying pages and configurations never fails it.
MadeList setup(bool quiet = false);

// Starts the running executable again with "--watch", detached, and returns
// at once. A watcher already running makes the new one end by itself.
// Never fails.
void start_watcher();

}  // namespace sorune
