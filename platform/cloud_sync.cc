#include "platform/cloud_sync.h"

#include "platform/platform.h"
#include "platform/sorune_paths.h"

namespace sorune {

namespace {

// A path as its components (empty ones dropped, so that "C:\Users\" and
// "C:\Users" agree), each with the text it has in the path.
std::vector<std::string> components(std::string_view path, bool windows) {
  std::vector<std::string> out;
  std::string part;
  for (char c : path) {
    if (c == '/' || (windows && c == '\\')) {
      if (!part.empty()) out.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.push_back(std::move(part));
  return out;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows compares names without letter case (ASCII letters: the names
// below and drive letters; Japanese has no case).
bool same_name(std::string_view a, std::string_view b, bool windows) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (windows ? lower_ascii(a[i]) != lower_ascii(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

bool starts_with(std::string_view name, std::string_view head, bool windows) {
  return name.size() >= head.size() && same_name(name.substr(0, head.size()), head, windows);
}

// How many components of `path` the folder `root` covers, when `path` lies
// in it (or is it); 0 otherwise.
std::size_t inside(const std::vector<std::string>& path, const std::vector<std::string>& root, bool windows) {
  if (root.empty() || root.size() > path.size()) return 0;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (!same_name(path[i], root[i], windows)) return 0;
  }
  return root.size();
}

// The first `n` components of `path` as text again, in the path's own
// spelling; a POSIX path keeps its leading "/".
std::string head_text(std::string_view path, const std::vector<std::string>& parts, std::size_t n, bool windows) {
  std::string out = !path.empty() && path.front() == '/' ? "/" : "";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += windows ? '\\' : '/';
    out += parts[i];
  }
  return out;
}

// The client of a folder directly under the home folder, by its name.
std::optional<std::string> home_client(std::string_view name, bool windows) {
  if (same_name(name, "OneDrive", windows) || starts_with(name, "OneDrive - ", windows)) return "OneDrive";
  if (same_name(name, "Dropbox", windows) || starts_with(name, "Dropbox (", windows)) return "Dropbox";
  if (same_name(name, "Google Drive", windows) || name == "Google ドライブ") return "Google ドライブ";
  return std::nullopt;
}

// The client of a provider folder in macOS's Library/CloudStorage.
std::string cloud_storage_client(std::string_view name) {
  if (name.rfind("OneDrive", 0) == 0) return "OneDrive";
  if (name.rfind("Dropbox", 0) == 0) return "Dropbox";
  if (name.rfind("GoogleDrive", 0) == 0) return "Google ドライブ";
  if (name.rfind("Box", 0) == 0) return "Box";
  return std::string(name);
}

}  // namespace

std::optional<SyncedFolder> synced_folder_of(std::string_view path, const SyncEnvironment& env) {
  const bool win = env.windows;
  const std::vector<std::string> parts = components(path, win);
  auto found = [&](std::string client, std::size_t n) {
    return SyncedFolder{std::move(client), head_text(path, parts, n, win)};
  };
  if (win) {
    for (const std::string& root : env.onedrive_roots) {
      if (std::size_t n = inside(parts, components(root, win), win)) return found("OneDrive", n);
    }
    // Google Drive for desktop shows itself as a drive of its own.
    if (parts.size() >= 2 && parts[0].size() == 2 && parts[0][1] == ':' &&
        (same_name(parts[1], "My Drive", win) || parts[1] == "マイドライブ")) {
      return found("Google ドライブ", 2);
    }
  }
  const std::size_t h = inside(parts, components(env.home, win), win);
  if (h == 0 || h == parts.size()) return std::nullopt;
  if (std::optional<std::string> client = home_client(parts[h], win)) return found(*client, h + 1);
  if (parts.size() > h + 2 && same_name(parts[h], "Library", win)) {
    if (same_name(parts[h + 1], "CloudStorage", win)) return found(cloud_storage_client(parts[h + 2]), h + 3);
    if (same_name(parts[h + 1], "Mobile Documents", win) && same_name(parts[h + 2], "com~apple~CloudDocs", win)) {
      return found("iCloud Drive", h + 3);
    }
  }
  return std::nullopt;
}

SyncEnvironment sync_environment() {
  SyncEnvironment env;
  env.windows = IS_WIN;
  env.home = platform::home_dir();
  if (IS_WIN) {
    for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
      std::string root = platform::env(name).value_or("");
      if (!root.empty()) env.onedrive_roots.push_back(std::move(root));
    }
  }
  return env;
}

}  // namespace sorune
