// The loopback port claim on Windows: a Winsock socket that started
// programs do not inherit, bound for exclusive use.
#include "platform/windows_api.h"
#include <winsock2.h>
#include <ws2tcpip.h>

#include <system_error>

#include "platform/loopback_port.h"

namespace sorune::platform {

LoopbackPort::LoopbackPort(int port) {
  WSADATA wsa{};
  int started = WSAStartup(MAKEWORD(2, 2), &wsa);
  if (started != 0) throw std::system_error(started, std::system_category(), "WSAStartup");
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    int err = WSAGetLastError();
    WSACleanup();
    throw std::system_error(err, std::system_category(), "socket");
  }
  // Windows lets a later socket with SO_REUSEADDR take over a bound port
  // unless the first one asks for exclusive use.
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    handle_ = static_cast<std::intptr_t>(s);
    held_ = true;
  } else {
    closesocket(s);
    WSACleanup();
  }
}

LoopbackPort::~LoopbackPort() {
  if (handle_ != -1) {
    closesocket(static_cast<SOCKET>(handle_));
    WSACleanup();
  }
}

}  // namespace sorune::platform
