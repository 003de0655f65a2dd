// The single-instance guard of the watcher: a TCP socket over IPv4 bound to
// a loopback port. Binding alone claims the port machine-wide (the socket
// never listens), and the operating system frees it when the process ends,
// however it ends. One implementation per platform.
#pragma once

#include <cstdint>

namespace sorune::platform {

class InstanceGuard {
 public:
  // Creates the socket (not inherited by programs this process starts) and
  // binds it to 127.0.0.1:`port`; held() tells whether the bind succeeded.
  // The address is never shared: another socket bound there, listening or
  // not, keeps this one from binding. Throws std::system_error when the
  // socket itself cannot be created.
  explicit InstanceGuard(int port);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // True while this process holds the port.
  bool held() const { return held_; }

 private:
  std::intptr_t handle_ = -1;  // the socket while held, else -1
  bool held_ = false;
};

}  // namespace sorune::platform
