// The resident watcher: the single-instance guard, then passes over the drop
// folder for the life of the process.
#pragma once

#include <string_view>

#include "watcher/watcher.h"

namespace sorune {

// The settling test: two size readings `settle` apart agree and are above
// zero. A file that vanished or cannot be read is not stable.
bool is_stable(std::string_view path, const Watcher& watcher);

// The watcher: returns at once (false) when another watcher holds the guard;
// otherwise ensures the drop folder, logs the start, puts back files a
// check left in チェック中 when it was cut short, and loops until the
// process ends (or hooks.max_passes is reached, true). Failures creating
// the socket, preparing the drop folder or writing the log rise to the
// caller.
bool watch_main(const WatchHooks& hooks = {});

}  // namespace sorune
