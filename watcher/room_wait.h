// The watch loop's wait for room on a full disk. A write that finds no room
// (a full disk, a quota, a limit on a file's size) is no fault of the
// export being checked: the export goes back into the drop folder, and from
// then on files stay there, untouched, until a later pass finds room again
// for the write that failed. The staff are told once when the wait begins,
// and the log says once when it is over.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace sorune {

// Room tried for at least, whatever the failed write: a page, the log and
// the state must fit after it.
inline constexpr std::uintmax_t MIN_ROOM_BYTES = 64 * 1024;

class RoomWait {
 public:
  // Starts the wait for `fault` (a write that found no room), or goes on
  // with the one there is for the write that failed now. True when the
  // staff are to be told: no wait was on since files last went through.
  bool begin(const FileFault& fault);
  // Asked once per pass: true while files must wait. While a wait is on, a
  // file of the failed write's size (MIN_ROOM_BYTES at least) is made and
  // removed again beside the file that failed; once it fits, the wait is
  // over and files are taken again (false).
  bool waiting();
  // Asked at the end of a pass that met no full disk: true once, when it is
  // the first such pass after a wait (to be logged).
  bool settle();

 private:
  enum class Phase {
    none,     // no full disk met since files last went through
    waiting,  // no room yet
    trying,   // room found; this pass takes files again
  };
  Phase phase_ = Phase::none;
  FileFault fault_;
};

}  // namespace sorune
