#include "platform/sorune_paths.h"

#include <filesystem>
#include <system_error>

#include "platform/owner_only.h"
#include "platform/path_text.h"
#include "platform/platform.h"

// The source tree's resource folder, set by the build so that a program run
// from its build folder finds the shipped files without installing them.
#ifndef SORUNE_RESOURCES_DIR
#define SORUNE_RESOURCES_DIR ""
#endif

namespace sorune {

namespace {

bool is_dir_on_disk(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(files::to_path(path), ec);
}

}  // namespace

namespace internal {

std::vector<std::string> desktop_candidates(bool windows, std::string_view home) {
  if (windows) {
    std::string onedrive = files::join(home, "OneDrive");
    return {files::join(onedrive, "デスクトップ"), files::join(onedrive, "Desktop"),
            files::join(home, "Desktop"), files::join(home, "デスクトップ")};
  }
  return {files::join(home, "Desktop"), files::join(home, "デスクトップ")};
}

std::string choose_desktop(bool windows, std::string_view home, std::string_view shell_answer,
                           const IsDir& is_dir) {
  // The shell may name a folder that was moved or deleted since: only an
  // existing folder counts.
  if (!shell_answer.empty() && is_dir(std::string(shell_answer))) return std::string(shell_answer);
  for (const std::string& candidate : desktop_candidates(windows, home)) {
    if (is_dir(candidate)) return candidate;
  }
  return std::string(home);
}

std::string choose_bundle_dir(std::string_view exe_dir, std::string_view env_bundle_dir,
                              std::string_view built_in_dir, const IsDir& is_dir) {
  if (!exe_dir.empty() && (is_dir(files::join(exe_dir, "ソルネちゃん")) ||
                           is_dir(files::join(exe_dir, "取り込み設定")))) {
    return std::string(exe_dir);
  }
  if (!env_bundle_dir.empty()) return std::string(env_bundle_dir);
  // A program copied away from the machine it was built on has no source
  // tree: then the executable's folder stands, and its users cope with the
  // missing files.
  if (!built_in_dir.empty() && is_dir(std::string(built_in_dir))) return std::string(built_in_dir);
  return std::string(exe_dir);
}

}  // namespace internal

std::vector<std::string> open_command(bool mac, std::string_view path, std::string_view cwd) {
  if (path.empty()) return {};
  std::filesystem::path p = files::to_path(path);
  if (p.is_relative() && !cwd.empty()) p = files::to_path(cwd) / p;
  std::string arg = files::from_path(p);
  // Still relative (no current folder known) and looking like an option.
  if (arg.front() == '-') arg = "./" + arg;
  return {mac ? "open" : "xdg-open", arg};
}

std::string bundle_dir() {
  std::string exe = platform::exe_path();
  std::string exe_dir = exe.empty() ? std::string() : files::from_path(files::to_path(exe).parent_path());
  return internal::choose_bundle_dir(exe_dir, platform::env("SORUNE_BUNDLE_DIR").value_or(""), SORUNE_RESOURCES_DIR,
                           is_dir_on_disk);
}

std::string data_dir() {
  std::string dir = files::join(platform::home_dir(), "sorune");
  std::error_code ec;
  platform::make_owner_folders(dir, ec);  // failure ignored: later writes report it
  return dir;
}

std::string desktop_dir() {
  // Under SORUNE_HOME everything stays in that folder, the desktop too: the
  // shell would name the real user's desktop.
  const bool own_home = !platform::env("SORUNE_HOME").value_or("").empty();
  return internal::choose_desktop(IS_WIN, platform::home_dir(), own_home ? "" : platform::shell_desktop_dir(),
                                  is_dir_on_disk);
}

void open_path(const std::string& path) {
  try {
    platform::open_default(path);
  } catch (...) {
    // Opening is best effort: the page is on disk either way.
  }
}

}  // namespace sorune
