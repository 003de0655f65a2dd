#include "watcher/room_wait.h"

#include <algorithm>

#include "common/files.h"
#include "platform/file_write.h"

namespace sorune {

bool RoomWait::begin(const FileFault& fault) {
  const bool tell = phase_ == Phase::none;
  phase_ = Phase::waiting;
  fault_ = fault;
  return tell;
}

bool RoomWait::waiting() {
  if (phase_ != Phase::waiting) return false;
  // A fault without its file leaves nothing to try beside: files are taken.
  if (fault_.path.empty()) {
    phase_ = Phase::trying;
    return false;
  }
  // Beside the file that failed, under this process's own temporary name:
  // the same disk, and nothing of anyone else's is touched.
  const std::uintmax_t bytes = std::max(fault_.bytes, MIN_ROOM_BYTES);
  if (platform::try_room(files::temp_path(fault_.path), bytes)) return true;
  phase_ = Phase::trying;
  return false;
}

bool RoomWait::settle() {
  if (phase_ != Phase::trying) return false;
  phase_ = Phase::none;
  return true;
}

}  // namespace sorune
