// The drop folder and the places around it: where the watcher works (drop
// folder, done and error folders, data folder), the readme, and which of the
// drop folder's files are exports to take up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud_sync.h"

namespace sorune {

// The watcher's places, worked out once per process on first use and fixed
// for its life (a running watcher does not look for the desktop again).
struct WatchPlaces {
  std::string BASE;        // the data folder
  std::string DESKTOP;     // the desktop folder
  std::string INBOX;       // DESKTOP/sorune_取込, the drop folder
  std::string DONE_DIR;    // INBOX/済み, or BASE/取り込んだファイル/済み (filing_place.h)
  std::string ERROR_DIR;   // INBOX/エラー, or BASE/取り込んだファイル/エラー
  std::string WORK_DIR;    // INBOX/チェック中, files being checked right now
  std::string STATE_FILE;  // BASE/.watch_state.json
  std::string LOG_FILE;    // BASE/watch_log.txt
  std::optional<SyncedFolder> SYNCED;  // the synced folder INBOX lies in, if any
};
const WatchPlaces& places();
// Files into `done` and `error` from now on: the clinic changed where
// (follow_filing_setting).
void refile_places(std::string done, std::string error);

namespace internal {
// The places as the home folder gives them now (data_dir, desktop_dir).
WatchPlaces compute_places();
// Works the places out again. Only for tests, which point the home folder
// at a scratch folder per test inside one process.
void reset_places();
}  // namespace internal

// Name of the readme in the drop folder.
inline constexpr std::string_view README_NAME = "このフォルダについて.txt";

// A readme's text: byte-order mark, what goes into the folder, then the
// lines on where checked files go, then the closing line; each line ends in
// a line feed (written with the platform's line ends).
std::string readme_text(const std::vector<std::string>& where_files_go);

// The readme's text: readme_text with the two sub-folders, 17 lines.
std::string inbox_readme();

// Makes sure of INBOX (a failure rises as FileError) and DONE_DIR (a
// failure is left to the files that cannot be moved there, which say so),
// and writes the readme when it is missing or no longer says where the
// files go (keep_readme; a failure to write it is ignored). ERROR_DIR and WORK_DIR are made only when a file first goes
// there.
void ensure_inbox();

// The name an export is taken up under: `name` without trailing dots and
// spaces, which Windows drops when it opens a file ("予約.csv." is
// "予約.csv"); empty when nothing is left.
std::string export_name(std::string_view name);

// Whether the drop folder's file `name` is one to take up: its export_name
// ends in an extension of FILE_KINDS (any letter case, on every platform),
// and it is neither hidden (a leading dot) nor an Office lock file ("~$"
// in front, made beside every open workbook).
bool is_export_name(std::string_view name);

// The drop folder's exports (is_export_name, files only, not hidden by the
// file system) in the order of FILE_KINDS' extensions, each extension's
// matches in listing order. The folder itself only, never its sub-folders;
// a missing folder gives none.
std::vector<std::string> collect_inbox();

// The newest file of the desktop folder whose name matches `pattern` ("*"
// any run of characters, letter case ignored); absent when none does. Among
// files of the same time, the first listed.
std::optional<std::string> newest(std::string_view pattern);

}  // namespace sorune
