// The loopback port claim over BSD sockets (Linux, macOS and other POSIX
// systems).
#include "platform/loopback_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorune::platform {

namespace {

// A new IPv4 stream socket that programs started later do not inherit (a
// browser opened by the watcher must not keep the port after the watcher
// ends). Throws std::system_error when it cannot be created.
int port_socket() {
#ifdef SOCK_CLOEXEC
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
  // macOS has no SOCK_CLOEXEC; nothing is started between the two calls.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    fd = -1;
  }
#endif
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  return fd;
}

// Binds `fd` to 127.0.0.1:port. SO_REUSEADDR is deliberately left off: on
// Linux it lets two sockets that do not listen share one port, and the port
// would not be ours alone.
bool bind_loopback(int fd, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

}  // namespace

LoopbackPort::LoopbackPort(int port) {
  int fd = port_socket();
  if (bind_loopback(fd, port)) {
    handle_ = fd;
    held_ = true;
  } else {
    ::close(fd);
  }
}

LoopbackPort::~LoopbackPort() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace sorune::platform
