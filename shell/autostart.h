// Starting the watcher at log-in: the Windows shortcuts (made through
// PowerShell's WScript.Shell) and the macOS launch agent with the desktop
// link's target. The texts handed to PowerShell and launchd are built by pure
// functions, so they are tested on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorune {

// A PowerShell single-quoted string holding `value` exactly: PowerShell ends
// such a string at the apostrophe and at U+2018-U+201B, so each of those is
// doubled.
std::string ps_quote(std::string_view value);

// The folder that holds `path`, for Windows and POSIX separators alike
// ("C:\a\b.exe" -> "C:\a", "C:\b.exe" -> "C:\").
std::string parent_folder(std::string_view path);

// The PowerShell command that saves a shortcut at `link_path` to `target`
// with `args`, working in the target's folder, and with `icon` when given.
std::string shortcut_command(std::string_view link_path, std::string_view target, std::string_view args,
                             const std::optional<std::string>& icon);

// Saves a Windows shortcut by running PowerShell (30 seconds at most).
// True when PowerShell ended with status 0; false on any other end, a
// time-out, a failure to start it, and on every platform but Windows.
bool _make_shortcut(const std::string& link_path, const std::string& target, const std::string& args = "",
                    const std::optional<std::string>& icon = std::nullopt);

// The Startup folder of the Windows user: `appdata` ("" when APPDATA is
// unset) joined with Microsoft\Windows\Start Menu\Programs\Startup.
std::string startup_folder(std::string_view appdata);

// The launch agent's property list starting `exe` with "--watch": seven
// lines, LF line ends, the last one included.
std::string launch_agent_text(std::string_view exe);

// ~/Library/LaunchAgents/com.sorune.watch.plist under `home`.
std::string launch_agent_path(std::string_view home);

// Writes the launch agent for `exe` and loads it with launchctl. False when
// the file already holds exactly this text (nothing is touched) and on any
// failure; a file written before launchctl failed stays.
bool _mac_autostart(const std::string& exe);

// What the macOS desktop link points at for the executable `exe`: the
// application bundle three folder levels up when that folder's name ends in
// ".app", else the executable itself.
std::string mac_app_root_of(std::string_view exe);
// The same for the running executable.
std::string _mac_app_root();

}  // namespace sorune
