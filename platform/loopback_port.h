// A claim on a loopback port: a TCP socket over IPv4 bound to 127.0.0.1.
// Binding alone claims the port machine-wide (the socket never listens), and
// the operating system frees it when the process ends, however it ends. The
// watcher claims its port where it is free, for programs that look there to
// see whether a watcher runs. One implementation per platform.
#pragma once

#include <cstdint>

namespace sorune::platform {

class LoopbackPort {
 public:
  // Creates the socket (not inherited by programs this process starts) and
  // binds it to 127.0.0.1:`port`; held() tells whether the bind succeeded.
  // The address is never shared: another socket bound there, listening or
  // not, keeps this one from binding. Throws std::system_error when the
  // socket itself cannot be created.
  explicit LoopbackPort(int port);
  ~LoopbackPort();
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  // True while this process holds the port.
  bool held() const { return held_; }

 private:
  std::intptr_t handle_ = -1;  // the socket while held, else -1
  bool held_ = false;
};

}  // namespace sorune::platform
