// An exclusive lock on a file, held for the object's life: the watcher's way
// of being the only one of its user account, and the turn of one process
// at a shared file (the watcher state), through a file in the user's own
// data folder. Two objects lock each other out also inside one process. The
// operating system releases the lock when the process
// ends, however it ends; programs the process starts do not inherit it. The
// file itself stays. One implementation per platform (file_lock_posix.cc,
// file_lock_win.cc).
#pragma once

#include <cstdint>
#include <string>

namespace sorune::platform {

// Whether taking a lock that another holds gives up or waits.
enum class LockWait {
  try_once,    // held() is false while another holds it
  until_free,  // blocks until the other holder lets go; held() is then true
};

// Whether the lock is one holder's alone or shared by many: shared holders
// keep out an exclusive one, and an exclusive holder keeps out everyone.
enum class LockShare {
  exclusive,
  shared,
};

class FileLock {
 public:
  // Opens the regular file `path` (UTF-8; made when missing, its folder
  // must exist) and locks it, trying once or waiting as `wait` says, alone
  // or shared as `share` says. held() tells whether the lock is this
  // object's; a holder that keeps it out, in this process or another,
  // leaves it false when trying once. Throws
  // std::system_error when the file cannot be opened or made (folder
  // missing or not writable, a folder in its place) or cannot be locked for
  // any other reason than another holder.
  explicit FileLock(const std::string& path, LockWait wait = LockWait::try_once,
                    LockShare share = LockShare::exclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True while this object holds the lock.
  bool held() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;  // the open file while locked, else -1
};

}  // namespace sorune::platform
