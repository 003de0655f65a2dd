#include "shell/setup.h"

#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/owner_only.h"
#include "platform/platform.h"
#include "platform/processes.h"
#include "settings/sorune_settings.h"
#include "shell/autostart.h"
#include "shell/desktop_entry.h"
#include "shell/run_modes.h"
#include "shell/say.h"
#include "watcher/drop_folder.h"
#include "watcher/private_places.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

constexpr std::string_view kConfigFolder = "取り込み設定";
constexpr std::string_view kStartupLink = "sorune見張り.lnk";
constexpr std::string_view kDesktopShortcut = "rovuzu.lnk";
constexpr std::string_view kDesktopLink = "rovuzu";
constexpr std::string_view kAutostartEntry = "sorune-watch.desktop";
constexpr std::string_view kLauncher = "rovuzu.desktop";
// The mascot's everyday picture in the bundle, the free desktops' icon.
constexpr std::string_view kEntryIcon = "ソルネちゃん/web/ソルネちゃん_ver5.jpg";

// Copies a regular file with its modification time, whole or not at all
// (an existing copy is never replaced later, so a half copy would stay).
// False on any failure (a folder among the entries fails here too).
bool copy_with_mtime(const std::string& from, const std::string& to) { return !files::copy_new(from, to); }

void write_settings_file(const std::string& base, MadeList& made) {
  const std::string path = files::join(base, MADE_SETTINGS);
  if (files::exists(path)) return;
  files::write_all(path, files::with_platform_line_ends(settings_file_text(DEFAULTS())));
  made.emplace_back(MADE_SETTINGS);
}

void make_config_folder(const std::string& base, MadeList& made) {
  const std::string folder = files::join(base, kConfigFolder);
  if (files::is_dir(folder)) return;  // never refilled, even when empty
  std::error_code ec;
  platform::make_owner_folders(folder, ec);
  if (ec) throw FileError("「取り込み設定」フォルダを作れません: " + folder + "（" + ec.message() + "）");
  const std::string shipped = files::join(bundle_dir(), kConfigFolder);
  for (fs::directory_iterator it(files::to_path(shipped), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = files::from_path(it->path().filename());
    copy_with_mtime(files::from_path(it->path()), files::join(folder, name));
  }
  made.emplace_back(MADE_CONFIG_FOLDER);
}

// The settings page's placeholder for the data folder (see settings_page_text).
constexpr std::string_view kDataFolderSlot = R"(<script type="application/json" id="sorune-data-folder">null</script>)";

// The settings page with the data folder filled in, with the bundle page's
// modification time; failures are ignored as for the other pages.
void copy_settings_page(const std::string& from, const std::string& to, const std::string& base) {
  try {
    files::write_all(to, settings_page_text(files::read_all(from), base));
  } catch (const FileError&) {
    return;
  }
  std::error_code ec;
  const fs::file_time_type mtime = fs::last_write_time(files::to_path(from), ec);
  if (!ec) fs::last_write_time(files::to_path(to), mtime, ec);
}

// The freedesktop autostart folder: $XDG_CONFIG_HOME/autostart, or
// ~/.config/autostart. Under SORUNE_HOME everything stays in that home, as
// the desktop does.
std::string real_autostart_folder() {
  const bool own_home = !platform::env("SORUNE_HOME").value_or("").empty();
  return autostart_folder(platform::home_dir(), own_home ? "" : platform::env("XDG_CONFIG_HOME").value_or(""));
}

// The entries' icon as an absolute path, "" when the bundle lacks it.
std::string entry_icon() {
  std::error_code ec;
  const fs::path icon = fs::absolute(files::to_path(files::join(bundle_dir(), kEntryIcon)), ec);
  if (ec || !fs::is_regular_file(icon, ec)) return "";
  return files::from_path(icon);
}

void register_freedesktop(const Registration& reg, MadeList& made) {
  // An entry without a program to start would only mislead.
  if (reg.exe.empty()) return;
  if (write_desktop_entry(files::join(reg.autostart, kAutostartEntry), autostart_entry_text(reg.exe, reg.icon),
                          false)) {
    made.emplace_back(MADE_AUTOSTART);
  }
  const std::string launcher = files::join(reg.desktop, kLauncher);
  if (write_desktop_entry(launcher, launcher_entry_text(reg.exe, reg.icon), true)) {
    if (reg.trust_launcher) reg.trust_launcher(launcher);
    made.emplace_back(MADE_DESKTOP_LINK);
  }
}

void copy_pages(const std::string& base) {
  const std::string bundle = bundle_dir();
  for (std::string_view page : {SETTINGS_PAGE, QA_PAGE, WELCOME_PAGE, IMPORT_CONFIG_PAGE}) {
    const std::string to = files::join(base, page);
    // An existing copy stays, even against a newer page of a newer program:
    // the clinic may have edited it.
    if (files::exists(to)) continue;
    if (page == SETTINGS_PAGE) {
      copy_settings_page(files::join(bundle, page), to, base);
    } else {
      copy_with_mtime(files::join(bundle, page), to);
    }
  }
}

}  // namespace

std::string settings_page_text(std::string_view page, std::string_view data_folder) {
  const std::size_t at = page.find(kDataFolderSlot);
  if (at == std::string_view::npos) return std::string(page);
  // A JSON string inside <script>: "<", ">" and "&" escaped as well, so that
  // no folder name can close the element or open a comment in it.
  std::string value;
  for (char c : json::dump_line(Json(std::string(data_folder)))) {
    if (c == '<') value += "\\u003c";
    else if (c == '>') value += "\\u003e";
    else if (c == '&') value += "\\u0026";
    else value += c;
  }
  const std::string_view slot_head = kDataFolderSlot.substr(0, kDataFolderSlot.find('>') + 1);
  std::string out(page.substr(0, at));
  out += slot_head;
  out += value;
  out += "</script>";
  out += page.substr(at + kDataFolderSlot.size());
  return out;
}

std::string settings_file_text(const Json& defaults) {
  // Line feeds occur only between lines: inside strings JSON escapes them.
  return json::dump_indented(defaults, 2);
}

std::string summary_notice(const MadeList& made, std::string_view data_folder) {
  std::string text = "soruneの準備ができました。\n\n作成したもの:\n";
  for (const std::string& item : made) text += "・" + item + "\n";
  text += "\n設定の保存先:\n";
  text += data_folder;
  return text;
}

Registration real_registration() {
  Registration reg;
  reg.exe = _exe_path();
  reg.desktop = desktop_dir();
  if (IS_WIN) reg.startup = startup_folder(platform::env("APPDATA").value_or(""));
  reg.make_shortcut = [](const std::string& link, const std::string& target, const std::string& args) {
    return _make_shortcut(link, target, args);
  };
  reg.mac_autostart = [](const std::string& exe) { return _mac_autostart(exe); };
  if (IS_MAC) reg.mac_app_root = _mac_app_root();
  if (!IS_WIN && !IS_MAC) {
    reg.autostart = real_autostart_folder();
    reg.icon = entry_icon();
    reg.trust_launcher = [](const std::string& launcher) { trust_launcher(launcher); };
  }
  return reg;
}

void register_autostart(const Registration& reg, MadeList& made) {
  if (reg.windows) {
    const std::string startup_link = files::join(reg.startup, kStartupLink);
    if (!reg.startup.empty() && files::is_dir(reg.startup) && !files::exists(startup_link) &&
        reg.make_shortcut(startup_link, reg.exe, "--watch")) {
      made.emplace_back(MADE_AUTOSTART);
    }
    // Made also without a Startup folder: the shortcut starts a check.
    const std::string desktop_link = files::join(reg.desktop, kDesktopShortcut);
    if (!files::exists(desktop_link) && reg.make_shortcut(desktop_link, reg.exe, "")) {
      made.emplace_back(MADE_DESKTOP_LINK);
    }
    return;
  }
  if (reg.mac) {
    if (reg.mac_autostart(reg.exe)) made.emplace_back(MADE_AUTOSTART);
    // exists() follows the link: a link whose target is gone leads nowhere,
    // and creating one over it fails and is left alone.
    const fs::path link = files::to_path(files::join(reg.desktop, kDesktopLink));
    std::error_code ec;
    if (!fs::exists(link, ec)) {
      fs::create_symlink(files::to_path(reg.mac_app_root), link, ec);
      if (!ec) made.emplace_back(MADE_DESKTOP_LINK);
    }
    return;
  }
  register_freedesktop(reg, made);
}

MadeList setup(bool quiet) {
  MadeList made;
  const std::string base = data_dir();
  write_settings_file(base, made);
  make_config_folder(base, made);
  copy_pages(base);
  ensure_inbox();
  // Folders and files an earlier version left readable by every account.
  tighten_and_log();
  register_autostart(real_registration(), made);
  if (!made.empty() && !quiet) say(summary_notice(made, base), "sorune", NoticeKind::info);
  return made;
}

void start_watcher() {
  try {
    const std::string exe = _exe_path();
    if (!exe.empty()) platform::start_detached({exe, "--watch"});
  } catch (...) {
    // The watcher also starts at the next log-in.
  }
}

}  // namespace sorune
