// The operating-system calls of the application shell, one implementation per
// platform (platform_win.cc, platform_mac.cc, platform_generic.cc). Everything
// else in the program reaches the OS only through these; texts are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace sorune::platform {

// An environment variable's value (read in wide form on Windows); nullopt
// when it is not set.
std::optional<std::string> env(const char* name);

// The user's home folder (the user-profile folder on Windows). The
// environment variable SORUNE_HOME, when set and not empty, replaces it: a
// hook for tests and portable installations, which keeps everything the
// program writes under that folder instead of the real home.
std::string home_dir();

// Full path of the running executable; "" when it cannot be found.
std::string exe_path();

// The desktop folder as the Windows shell reports it; "" on other platforms
// and whenever the shell gives no answer.
std::string shell_desktop_dir();

// Whether the file system marks the file hidden or a system file (Windows
// attributes). Elsewhere a hidden file is one whose name begins with a dot,
// which callers see in the name: false there.
bool is_hidden_file(const std::string& path);

// Starts the default application on the file or folder without waiting for
// it (ShellExecuteW on Windows, "open" on macOS, "xdg-open" elsewhere).
// Swallows every failure.
void open_default(const std::string& path);

}  // namespace sorune::platform
