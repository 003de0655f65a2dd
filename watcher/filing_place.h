// Where checked exports are filed. 済み and エラー belong in the drop folder;
// but when the drop folder lies in a folder a sync client uploads (a desktop
// Windows moved into OneDrive), every filed export would be uploaded and
// kept in the cloud, so they go into the data folder instead, unless the
// clinic's done_on_desktop says to keep them on the desktop. The staff are
// told once where the files go (a page, the drop folder's readme) and the
// log says why once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud_sync.h"

namespace sorune {

class Watcher;
struct WatchPlaces;

// The folder of the data folder that holds 済み and エラー when they cannot
// stay on the desktop.
inline constexpr std::string_view FILED_IN_DATA = "取り込んだファイル";
// The page that tells the staff where the files go; a later one replaces it.
inline constexpr std::string_view FILING_NOTICE_PAGE = "取り込んだファイルの置き場所.html";
// The state key that remembers which done folder the staff were told of.
inline constexpr std::string_view FILING_TOLD_KEY = "filing_told";

struct FilingPlace {
  std::string done_dir;
  std::string error_dir;
  bool in_data_folder = false;  // BASE/FILED_IN_DATA rather than the drop folder
  bool operator==(const FilingPlace&) const = default;
};

// The place for the drop folder `inbox` and the data folder `base`: the data
// folder's when `synced` names a synced folder and `done_on_desktop` is
// false, the drop folder's otherwise.
FilingPlace filing_place(std::string_view inbox, std::string_view base, const std::optional<SyncedFolder>& synced,
                         bool done_on_desktop);

// The synced folder the drop folder lies in, by its path as written or, on
// POSIX, with its links resolved (a desktop linked into Dropbox).
std::optional<SyncedFolder> inbox_synced(std::string_view inbox);

// done_on_desktop as the settings file says it now; false (the files stay
// off the cloud) when the file cannot be used.
bool done_on_desktop_now();

// The drop folder's readme for these places: the 17 lines of inbox_readme,
// or, when they are filed in the data folder, lines that say where. Lines
// end in LF; the writer gives them the platform's line end.
std::string filing_readme(const WatchPlaces& p);
// Writes the readme when it is missing, or when it holds one of sorune's own
// readme texts (for `p`, or for the places `before` a change) that no longer
// says where the files go; a readme the staff edited stays as it is.
// Failures are ignored.
void keep_readme(const WatchPlaces& p, const WatchPlaces* before = nullptr);

// The page that tells the staff where checked files go and why. Only builds
// text.
std::string filing_notice_html(const WatchPlaces& p);

// Tells the staff once where the files go while they cannot stay on the
// desktop (writes and opens FILING_NOTICE_PAGE), and logs once why they go
// where they go whenever the drop folder lies in a synced folder; remembered
// under FILING_TOLD_KEY by the done folder told of. Failures to log or save
// the state rise; the page is best effort.
void tell_filing_place(Watcher& w);

// Follows the clinic's done_on_desktop as the watcher's settings say it now:
// when the place changes, the places are worked out again, the readme is
// brought up to date and the change is told (tell_filing_place).
void follow_filing_setting(Watcher& w);

}  // namespace sorune
