// The platform module for Linux and other non-Windows, non-macOS systems:
// POSIX environment and home folder, opening through "xdg-open".
#include <filesystem>
#include <system_error>

#include "platform/path_text.h"
#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/processes.h"
#include "platform/sorune_paths.h"

namespace sorune::platform {

std::optional<std::string> env(const char* name) { return posix::env(name); }

std::string home_dir() { return posix::home_dir(); }

std::string exe_path() {
  // Linux names the running executable here; other systems may have no
  // /proc, and the caller copes with "".
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : files::from_path(p);
}

std::string shell_desktop_dir() { return ""; }

bool is_hidden_file(const std::string&) { return false; }

void open_default(const std::string& path) {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  start_detached(open_command(false, path, ec ? std::string() : files::from_path(cwd)));
}

}  // namespace sorune::platform
