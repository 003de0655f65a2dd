// Whether a folder lies inside one that a sync client uploads to the
// internet (OneDrive personal and business, Dropbox, Google Drive, the
// providers of macOS's CloudStorage folder). Windows 11 moves the desktop
// into OneDrive during set-up, and with it the drop folder: what sorune
// keeps there would be uploaded and kept in the cloud. Told from the path's
// text and the environment alone, so that every platform's rules can be
// tested on any machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// What decides: the home folder, and the roots the OneDrive client names in
// the environment variables OneDrive, OneDriveConsumer and
// OneDriveCommercial (Windows; empty elsewhere).
struct SyncEnvironment {
  bool windows = false;
  std::string home;
  std::vector<std::string> onedrive_roots;
};

// The synced folder a path lies in.
struct SyncedFolder {
  std::string client;  // as the staff know it: "OneDrive", "Dropbox", "Google ドライブ", "iCloud Drive"...
  std::string root;    // the synced folder itself, as `path` spells it
  bool operator==(const SyncedFolder&) const = default;
};

// The synced folder that `path` lies in (or is), if any:
// - inside a root named by the OneDrive variables (Windows);
// - directly under the home folder: "OneDrive", "OneDrive - {company}",
//   "Dropbox", "Dropbox ({team})", "Google Drive", "Google ドライブ";
// - under the home folder's "Library/CloudStorage/{provider}" (macOS) or
//   "Library/Mobile Documents/com~apple~CloudDocs" (iCloud Drive);
// - on Windows, "{drive}:\My Drive" or "{drive}:\マイドライブ" (Google Drive's
//   drive).
// A folder elsewhere merely named like one ("D:\OneDrive" without the
// variables naming it, "OneDriveの控え", "Documents\OneDrive") is not synced.
// Windows paths may use either separator and compare letters without case.
std::optional<SyncedFolder> synced_folder_of(std::string_view path, const SyncEnvironment& env);

// The running system's environment (home_dir, the OneDrive variables).
SyncEnvironment sync_environment();

}  // namespace sorune
