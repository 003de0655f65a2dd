#include "shell/autostart.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "platform/platform.h"
#include "platform/processes.h"
#include "platform/sorune_paths.h"
#include "shell/run_modes.h"

namespace sorune {

namespace {

constexpr auto kPowerShellLimit = std::chrono::seconds(30);
constexpr auto kLaunchctlLimit = std::chrono::seconds(20);

// The characters that end a PowerShell single-quoted string: the apostrophe
// and U+2018-U+201B (UTF-8 E2 80 98 to E2 80 9B).
std::size_t quote_length(std::string_view s, std::size_t i) {
  if (s[i] == '\'') return 1;
  if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    unsigned char last = static_cast<unsigned char>(s[i + 2]);
    if (last >= 0x98 && last <= 0x9B) return 3;
  }
  return 0;
}

// The executable path as XML character data; a path with "&" or "<" in a
// folder name must not break the property list.
std::string xml_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string ps_quote(std::string_view value) {
  std::string out = "'";
  for (std::size_t i = 0; i < value.size();) {
    std::size_t n = quote_length(value, i);
    if (n > 0) {
      std::string_view quote = value.substr(i, n);
      out.append(quote);
      out.append(quote);
      i += n;
    } else {
      out += value[i++];
    }
  }
  return out + "'";
}

std::string parent_folder(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) return "";
  std::string parent(path.substr(0, cut));
  // "C:" alone names the drive's current folder, not its root.
  if (parent.empty() || parent.back() == ':') parent += path[cut];
  return parent;
}

std::string shortcut_command(std::string_view link_path, std::string_view target, std::string_view args,
                             const std::optional<std::string>& icon) {
  std::string cmd = "$shell = New-Object -ComObject WScript.Shell; ";
  cmd += "$link = $shell.CreateShortcut(" + ps_quote(link_path) + "); ";
  cmd += "$link.TargetPath = " + ps_quote(target) + "; ";
  cmd += "$link.Arguments = " + ps_quote(args) + "; ";
  cmd += "$link.WorkingDirectory = " + ps_quote(parent_folder(target)) + "; ";
  if (icon) cmd += "$link.IconLocation = " + ps_quote(*icon) + "; ";
  cmd += "$link.Save()";
  return cmd;
}

bool _make_shortcut(const std::string& link_path, const std::string& target, const std::string& args,
                    const std::optional<std::string>& icon) {
  if (!IS_WIN) return false;
  platform::RunResult run = platform::run_and_wait(
      {"powershell", "-NoProfile", "-Command", shortcut_command(link_path, target, args, icon)}, kPowerShellLimit);
  // A PowerShell that ends well is not proof: a stub, or a policy that
  // stops the save, can end with 0 too. The link has to be there.
  return run.started && run.exited && run.status == 0 && files::exists(link_path);
}

std::string startup_folder(std::string_view appdata) {
  return std::string(appdata) + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
}

std::string launch_agent_text(std::string_view exe) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>\n"
         "  <key>Label</key><string>com.sorune.watch</string>\n"
         "  <key>ProgramArguments</key><array><string>" +
         xml_text(exe) +
         "</string><string>--watch</string></array>\n"
         "  <key>RunAtLoad</key><true/>\n"
         "</dict></plist>\n";
}

std::string launch_agent_path(std::string_view home) {
  // A macOS path: "/" whatever system built it.
  std::string path(home);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "Library/LaunchAgents/com.sorune.watch.plist";
}

bool _mac_autostart(const std::string& exe) {
  try {
    const std::string path = launch_agent_path(platform::home_dir());
    const std::string content = launch_agent_text(exe);
    std::error_code ec;
    std::filesystem::create_directories(files::to_path(path).parent_path(), ec);
    if (ec) return false;
    if (files::exists(path)) {
      try {
        if (files::read_all(path, 1u << 20) == content) return false;
      } catch (const std::exception&) {
        // Unreadable: written anew below.
      }
    }
    files::write_all(path, content);
    // Unload first: launchd keeps the old arguments of a loaded agent. The
    // statuses say nothing useful (unload fails for an agent never loaded);
    // only a launchctl that cannot be run or hangs counts as a failure.
    for (const char* verb : {"unload", "load"}) {
      platform::RunResult run = platform::run_and_wait({"launchctl", verb, path}, kLaunchctlLimit);
      if (!run.started || run.timed_out) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::string mac_app_root_of(std::string_view exe) {
  std::filesystem::path bundle = files::to_path(exe).parent_path().parent_path().parent_path();
  std::string root = files::from_path(bundle);
  if (root.size() >= 4 && root.compare(root.size() - 4, 4, ".app") == 0) return root;
  return std::string(exe);
}

std::string _mac_app_root() { return mac_app_root_of(_exe_path()); }

}  // namespace sorune
