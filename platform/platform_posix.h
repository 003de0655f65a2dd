// POSIX pieces shared by the macOS and the generic platform files: the
// environment, the home folder and starting a detached command. Included only
// by platform_mac.cc and platform_generic.cc.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Starts argv[0] (looked up on PATH) with the given arguments and returns at
// once. The command runs in a grandchild that init adopts, so no zombie is
// left behind however long the program lives; it gets /dev/null for its
// standard streams and none of our other descriptors (a listening socket
// inherited by a browser would outlive us). Failures are swallowed.
inline void spawn_detached(const std::vector<std::string>& args) {
  if (args.empty()) return;
  // Everything the children need is prepared before fork: after fork only
  // async-signal-safe calls are made.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  long max_fd = sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
      }
      for (long fd = 3; fd < max_fd; ++fd) close(static_cast<int>(fd));
      execvp(argv[0], argv.data());
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace sorune::platform::posix
