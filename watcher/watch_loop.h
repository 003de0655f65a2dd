// The resident watcher: the single-instance guard, then passes over the drop
// folder for the life of the process.
#pragma once

#include <string_view>

#include "watcher/watcher.h"

namespace sorune {

// The settling test: two size readings `settle` apart agree and are above
// zero. A file that vanished or cannot be read is not stable.
bool is_stable(std::string_view path, const Watcher& watcher);

// The watcher: takes the lock WATCH_LOCK_NAME in the data folder (making the
// folder when missing) and returns at once (false), writing nothing, when
// another watcher of this user holds it; otherwise claims hooks.port where
// free, ensures the drop folder, logs the start, and loops until the process
// ends (or hooks.max_passes is reached, true). Each pass first puts back the
// files a check left in チェック中 when it was cut short (whichever process
// it was), and takes no file while a disk without room waits for room
// (RoomWait). A lock that cannot be made is
// logged where the log can be written and rises as FileError: the watcher
// cannot start. Failures preparing the drop folder or writing the log rise
// as well.
bool watch_main(const WatchHooks& hooks = {});

}  // namespace sorune
