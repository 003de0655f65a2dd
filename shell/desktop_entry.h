// The freedesktop registration on Linux and the other free desktops: the
// launcher "rovuzu.desktop" on the desktop and the log-in entry in the
// autostart folder. The texts are built by pure functions, tested on every
// platform; only writing them touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// The Exec value that runs `args` unchanged: each argument quoted when it
// holds a character the Desktop Entry format reserves ("\"" "\\" "$" "`"
// escaped inside the quotes), "%" written as "%%", and then the whole value
// escaped as a string value ("\\" for a backslash, "\n", "\t", "\r"), so a
// path with spaces, quotes, backslashes, "$" or "%" reaches the program as
// it is.
std::string desktop_exec(const std::vector<std::string>& args);

// A string value of a desktop entry: backslash, line feed, tab and carriage
// return escaped, a leading space as "\s".
std::string desktop_string(std::string_view value);

// The launcher "rovuzu": starts `exe` without arguments (a check of the
// newest file). With an `icon` path the entry shows that picture. UTF-8,
// LF line ends, the last one included.
std::string launcher_entry_text(std::string_view exe, std::string_view icon);

// The log-in entry "sorune見張り": starts `exe` with "--watch".
std::string autostart_entry_text(std::string_view exe, std::string_view icon);

// The user's autostart folder: `xdg_config_home` joined with "autostart"
// when it is an absolute path (the only kind the XDG base directories
// accept), else `home`/.config/autostart.
std::string autostart_folder(std::string_view home, std::string_view xdg_config_home);

// Writes a desktop entry at `path` (making its folder) unless the name is
// taken, also by a broken link: an entry the user edited stays as it is.
// With `executable`, the file gets mode 755, as desktops want of a launcher.
// True when the file was written; a failed write leaves no file.
bool write_desktop_entry(const std::string& path, const std::string& text, bool executable);

// Marks the launcher at `path` trusted for GNOME by starting
// "gio set PATH metadata::trusted true" when gio is on PATH, without a
// shell and without waiting. Best effort: never fails, never blocks.
void trust_launcher(const std::string& path);

}  // namespace sorune
