// The loopback port claim on POSIX systems against other programs' sockets,
// and what started programs inherit (Linux's /proc shows it).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/loopback_port.h"

namespace sorune::platform {
namespace {

// A plain loopback socket as another program would hold it; port 0 picks a
// free port. Closed at the end of the scope.
class OtherSocket {
 public:
  explicit OtherSocket(int port, bool reuse = false, bool listening = false, bool cloexec = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | (cloexec ? SOCK_CLOEXEC : 0), 0);
    int on = 1;
    if (reuse) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (bound_ && listening) ::listen(fd_, 1);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~OtherSocket() { ::close(fd_); }
  bool bound() const { return bound_; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
  int port_ = 0;
};

// A port that was free a moment ago, below the range the system hands out
// to connections by itself (32768 and up), so nothing takes it meanwhile.
int free_port() {
  for (int port = 20000 + static_cast<int>(::getpid() % 10000);; port = 20000 + (port - 20000 + 1) % 10000) {
    if (OtherSocket(port).bound()) return port;
  }
}

TEST(LoopbackPortTest, AnyOtherProgramOnThePortKeepsTheClaimAway) {
  struct Case {
    const char* what;
    bool reuse, listening;
  };
  for (const Case& c : {Case{"bound only", false, false}, Case{"listening", false, true},
                        Case{"bound with SO_REUSEADDR", true, false}}) {
    SCOPED_TRACE(c.what);
    OtherSocket other(0, c.reuse, c.listening);
    ASSERT_TRUE(other.bound());
    EXPECT_FALSE(LoopbackPort(other.port()).held());
  }
}

TEST(LoopbackPortTest, TheClaimSharesItsPortWithNobody) {
  // On Linux two sockets that do not listen may share a port when both ask
  // for SO_REUSEADDR: a claim that asked would let this one in.
  const int port = free_port();
  LoopbackPort claim(port);
  ASSERT_TRUE(claim.held());
  EXPECT_FALSE(OtherSocket(port, true).bound());
  EXPECT_FALSE(OtherSocket(port).bound());
}

std::string child_descriptors() {
  std::string out;
  FILE* p = popen("ls -l /proc/self/fd 2>&1", "r");
  if (p == nullptr) return "<popen failed>";
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out;
}

TEST(LoopbackPortTest, StartedProgramsDoNotInheritTheSocket) {
  {
    OtherSocket inherited(0, false, false, false);
    ASSERT_NE(child_descriptors().find("socket:"), std::string::npos) << "the probe sees inherited sockets";
  }
  LoopbackPort claim(free_port());
  ASSERT_TRUE(claim.held());
  EXPECT_EQ(child_descriptors().find("socket:"), std::string::npos) << child_descriptors();
}

}  // namespace
}  // namespace sorune::platform
