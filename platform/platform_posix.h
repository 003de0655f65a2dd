// POSIX pieces shared by the macOS and the generic platform files: the
// environment and the home folder. Included only by platform_mac.cc and
// platform_generic.cc.
#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sorune::platform::posix {

inline std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

inline std::string home_dir() {
  for (const char* name : {"SORUNE_HOME", "HOME"}) {
    std::optional<std::string> value = env(name);
    if (value && !value->empty()) return *value;
  }
  // No HOME (started by a service manager, say): ask the user database.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return ".";
}

}  // namespace sorune::platform::posix
