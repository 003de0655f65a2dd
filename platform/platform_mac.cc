// The platform module for macOS: POSIX environment and home folder, the
// executable's path from dyld, opening through the "open" command.
#include <mach-o/dyld.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/path_text.h"
#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/processes.h"
#include "platform/sorune_paths.h"

namespace sorune::platform {

std::optional<std::string> env(const char* name) { return posix::env(name); }

std::string home_dir() { return posix::home_dir(); }

std::string exe_path() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // asks for the needed size
  std::vector<char> buf(size + 1, '\0');
  if (_NSGetExecutablePath(buf.data(), &size) != 0) return "";
  // dyld may report a path through symbolic links or with "..": resolve it
  // so that the executable's folder is the real one inside the app bundle.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(files::to_path(buf.data()), ec);
  return ec ? std::string(buf.data()) : files::from_path(p);
}

std::string shell_desktop_dir() { return ""; }

bool is_hidden_file(const std::string&) { return false; }

void open_default(const std::string& path) {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  start_detached(open_command(true, path, ec ? std::string() : files::from_path(cwd)));
}

}  // namespace sorune::platform
