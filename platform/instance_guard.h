// The single-instance guard of the watcher: one watcher per user account.
// What decides is an exclusive lock on a file in the user's own data folder,
// so another account's watcher, or any program on the machine, cannot keep
// this user's watcher from running. Besides, the watcher claims its loopback
// port where the port is free, for programs that look there to see whether
// a watcher runs; whether it gets the port decides nothing.
#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "platform/loopback_port.h"

namespace sorune::platform {

class InstanceGuard {
 public:
  // Takes the lock on `lock_path` (see FileLock); once it is held, claims
  // 127.0.0.1:`port` when free. A port taken by another program, or a socket
  // that cannot be made, is passed over. Throws std::system_error when the
  // lock file cannot be made or locked (FileLock's failures): the watcher
  // then cannot start.
  InstanceGuard(const std::string& lock_path, int port);

  // True while this process holds the lock: it is the user's one watcher.
  bool held() const { return lock_.held(); }
  // True while it holds the loopback port as well.
  bool port_held() const { return port_ && port_->held(); }

 private:
  FileLock lock_;
  std::optional<LoopbackPort> port_;
};

}  // namespace sorune::platform
