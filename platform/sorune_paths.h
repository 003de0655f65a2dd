// Where the program's folders lie (bundle, data, desktop) and how a file is
// opened in its default application. Keeps platform differences away from
// the rest of the system; all paths are UTF-8 text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorune {

#if defined(_WIN32)
inline constexpr bool IS_WIN = true;
inline constexpr bool IS_MAC = false;
#elif defined(__APPLE__)
inline constexpr bool IS_WIN = false;
inline constexpr bool IS_MAC = true;
#else
inline constexpr bool IS_WIN = false;
inline constexpr bool IS_MAC = false;
#endif

// Folder of the files shipped with the program (mascot pictures, help pages,
// ready-made import configurations); never written. See internal::choose_bundle_dir.
std::string bundle_dir();

// The data folder: home folder joined with "sorune". Created with its parents
// on every call when missing; a failure to create it is ignored.
std::string data_dir();

// The desktop folder, worked out anew on every call; never fails (the home
// folder in the worst case). See internal::choose_desktop.
std::string desktop_dir();

// Opens a file or folder in its default application without waiting for it.
// Never fails towards the caller: every failure is swallowed.
void open_path(const std::string& path);

// The command line that opens `path` on macOS ("open") or elsewhere
// ("xdg-open"): the command and the path as one argument, never through a
// shell. A relative path is made absolute against `cwd`, so a name beginning
// with "-" cannot be taken for an option. Empty when `path` is empty.
std::vector<std::string> open_command(bool mac, std::string_view path, std::string_view cwd);

// The rules behind the folders above, as pure functions so that every
// platform's rule can be tested on any machine.
namespace internal {

using IsDir = std::function<bool(const std::string&)>;

// Desktop candidates below the home folder, most preferred first. Windows
// puts a desktop redirected into OneDrive (Japanese name first) ahead of the
// local one.
std::vector<std::string> desktop_candidates(bool windows, std::string_view home);

// The desktop folder: the shell's answer (Windows only; "" when the shell
// gave none) when it names an existing folder, else the first existing
// candidate, else the home folder.
std::string choose_desktop(bool windows, std::string_view home, std::string_view shell_answer,
                           const IsDir& is_dir);

// The bundle folder: the executable's folder when it holds the shipped files
// ("ソルネちゃん" or "取り込み設定"), else the folder named by the environment
// variable SORUNE_BUNDLE_DIR when set, else the resource folder of the source
// tree this program was built from.
std::string choose_bundle_dir(std::string_view exe_dir, std::string_view env_bundle_dir,
                              std::string_view built_in_dir, const IsDir& is_dir);

}  // namespace internal

}  // namespace sorune
