#include "watcher/watcher.h"

#include <thread>

#include "common/error.h"
#include "import/parse_shift.h"
#include "watcher/watch_state.h"

namespace sorune {

Watcher::Watcher(WatchHooks hooks, const Settings* settings)
    : places_(sorune::places()), hooks_(std::move(hooks)), settings_(settings ? settings : &S()), state_(load_state()) {}

TimePoint Watcher::now() const { return hooks_.now ? hooks_.now() : std::chrono::system_clock::now(); }

void Watcher::sleep(std::chrono::milliseconds d) const {
  if (hooks_.sleep) {
    hooks_.sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

void Watcher::save_state() {
  saved_ = false;
  sorune::save_state(state_);
  saved_ = true;
}

void Watcher::reload_state() {
  // What could not be saved (a file remembered as unmovable, say) would be
  // lost with the file's older text.
  if (!saved_) return;
  if (std::optional<Json> fresh = read_state_file()) state_ = std::move(*fresh);
}

const FoundShift& Watcher::shift() {
  if (shift_) return *shift_;
  FoundShift found;
  found.path = newest("*勤務予定表*.pdf");
  if (found.path) {
    try {
      found.shift = parse_shift(*found.path);
    } catch (...) {
      found.failure = failure_trace_current();
    }
  }
  shift_ = std::move(found);
  return *shift_;
}

}  // namespace sorune
