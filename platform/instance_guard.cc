#include "platform/instance_guard.h"

#include <system_error>

namespace sorune::platform {

InstanceGuard::InstanceGuard(const std::string& lock_path, int port) : lock_(lock_path) {
  // A second watcher of the user claims nothing: the port stays with the
  // first.
  if (!lock_.held()) return;
  try {
    port_.emplace(port);
  } catch (const std::system_error&) {
    // Without a socket the watcher still runs; only a program looking at
    // the port misses it.
  }
}

}  // namespace sorune::platform
