#include "shell/desktop_entry.h"

#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/platform.h"
#include "platform/processes.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that need a backslash inside the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string exec_argument(std::string_view arg) {
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
    out += c;
    // A lone "%" would start a field code, quoted or not.
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

std::string entry_text(std::string_view name, std::string_view comment, const std::vector<std::string>& exec,
                       std::string_view icon, bool autostart) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + desktop_string(name) + "\n";
  text += "Comment=" + desktop_string(comment) + "\n";
  text += "Exec=" + desktop_exec(exec) + "\n";
  if (!icon.empty()) text += "Icon=" + desktop_string(icon) + "\n";
  text += "Terminal=false\n";
  if (autostart) text += "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

// The program `name` on PATH, "" when it is not there.
std::string find_on_path(std::string_view name) {
  const std::string path = platform::env("PATH").value_or("");
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t to = path.find(':', from);
    if (to == std::string::npos) to = path.size();
    const std::string dir = path.substr(from, to - from);
    from = to + 1;
    if (dir.empty()) continue;
    const std::string candidate = files::join(dir, name);
    std::error_code ec;
    const fs::file_status st = fs::status(files::to_path(candidate), ec);
    constexpr fs::perms kAnyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (!ec && fs::is_regular_file(st) && (st.permissions() & kAnyExec) != fs::perms::none) {
      return candidate;
    }
  }
  return "";
}

}  // namespace

std::string desktop_string(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && i == 0) {
      out += "\\s";  // a leading space would be taken for the space after "="
    } else {
      out += c;
    }
  }
  return out;
}

std::string desktop_exec(const std::vector<std::string>& args) {
  // The quoting rule first, then the string escapes on the whole value: a
  // backslash inside quotes ends up as four in the file.
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += exec_argument(arg);
  }
  return desktop_string(line);
}

std::string launcher_entry_text(std::string_view exe, std::string_view icon) {
  return entry_text("rovuzu", "予約一覧をいますぐチェックします（sorune）", {std::string(exe)}, icon, false);
}

std::string autostart_entry_text(std::string_view exe, std::string_view icon) {
  return entry_text("sorune見張り", "デスクトップの「sorune_取込」フォルダを見張り、入れられた予約一覧をチェックします",
                    {std::string(exe), "--watch"}, icon, true);
}

std::string autostart_folder(std::string_view home, std::string_view xdg_config_home) {
  if (!xdg_config_home.empty() && xdg_config_home.front() == '/') return files::join(xdg_config_home, "autostart");
  return files::join(files::join(home, ".config"), "autostart");
}

bool write_desktop_entry(const std::string& path, const std::string& text, bool executable) {
  const fs::path file = files::to_path(path);
  std::error_code ec;
  // symlink_status: a link, even a broken one, is the user's and stays; a
  // name that cannot be looked at is left alone too.
  if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) return false;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  try {
    files::write_all(path, text);  // a failed write leaves nothing behind
  } catch (const FileError&) {
    return false;
  }
  // KDE and Xfce start a desktop launcher only when it is executable.
  if (executable) {
    fs::permissions(file,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
  }
  return true;
}

void trust_launcher(const std::string& path) {
  // GNOME keeps "trusted" in its own metadata store, which only gio sets.
  // Not waited for: a missing or hanging session bus must not hold setup.
  const std::string gio = find_on_path("gio");
  if (!gio.empty()) platform::start_detached({gio, "set", path, "metadata::trusted", "true"});
}

}  // namespace sorune
