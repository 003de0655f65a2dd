// The loopback port claim on Windows: Winsock's own rules for sharing a
// port, and a claim that programs started with inherited handles (the page
// opener, PowerShell) do not keep alive after the watcher has ended.
#include "platform/windows_api.h"
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/loopback_port.h"

namespace sorune::platform {
namespace {

// Winsock for the test's own sockets.
class Winsock {
 public:
  Winsock() { WSAStartup(MAKEWORD(2, 2), &data_); }
  ~Winsock() { WSACleanup(); }

 private:
  WSADATA data_{};
};

// A plain loopback socket as another program would hold it (inheritable
// unless asked otherwise, as socket() makes it); port 0 picks a free port.
class OtherSocket {
 public:
  explicit OtherSocket(int port, bool reuse = false, bool listening = false) {
    s_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL on = TRUE;
    if (reuse) setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = ::bind(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (bound_ && listening) ::listen(s_, 1);
    int len = sizeof addr;
    getsockname(s_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~OtherSocket() { close(); }
  void close() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }
  bool bound() const { return bound_; }
  int port() const { return port_; }

 private:
  Winsock winsock_;
  SOCKET s_ = INVALID_SOCKET;
  bool bound_ = false;
  int port_ = 0;
};

int free_port() {
  for (int port = 24400; port < 24800; ++port) {
    if (OtherSocket(port).bound()) return port;
  }
  return 0;
}

TEST(LoopbackPortWin, AnyOtherProgramOnThePortKeepsTheClaimAway) {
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

TEST(LoopbackPortWin, NoLaterSocketTakesTheClaimedPort) {
  // Without exclusive use, Windows lets a socket asking for SO_REUSEADDR
  // bind over the claimed port.
  const int port = free_port();
  ASSERT_NE(port, 0);
  LoopbackPort claim(port);
  ASSERT_TRUE(claim.held());
  EXPECT_FALSE(OtherSocket(port, true).bound());
  EXPECT_FALSE(OtherSocket(port).bound());
}

// The child of the inheritance test: this test program again, sleeping
// here while its parent looks at the port.
constexpr const char* kChildVar = "SORUNE_GUARD_CHILD_MS";

TEST(LoopbackPortWinChild, Sleeps) {
  const char* ms = std::getenv(kChildVar);
  if (ms == nullptr) GTEST_SKIP() << "only as the child of StartedProgramsDoNotKeepThePort";
  Sleep(static_cast<DWORD>(std::atoi(ms)));
}

// Starts this program as the sleeping child with every inheritable handle;
// ended by the destructor.
class InheritingChild {
 public:
  InheritingChild() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(exe) + L"\" --gtest_filter=LoopbackPortWinChild.Sleeps";
    SetEnvironmentVariableW(L"SORUNE_GUARD_CHILD_MS", L"20000");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    started_ = CreateProcessW(exe, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                              &pi_) != 0;
    SetEnvironmentVariableW(L"SORUNE_GUARD_CHILD_MS", nullptr);
  }
  ~InheritingChild() {
    if (!started_) return;
    TerminateProcess(pi_.hProcess, 0);
    WaitForSingleObject(pi_.hProcess, 5000);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return started_; }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

TEST(LoopbackPortWin, StartedProgramsDoNotKeepThePort) {
  const int port = free_port();
  ASSERT_NE(port, 0);
  {
    // The probe: an inheritable socket stays bound in the child after the
    // parent has closed it.
    OtherSocket inheritable(port);
    ASSERT_TRUE(inheritable.bound());
    InheritingChild child;
    ASSERT_TRUE(child.started());
    inheritable.close();
    if (LoopbackPort(port).held()) {
      GTEST_SKIP() << "this system does not hand sockets down to started programs; nothing to tell apart";
    }
  }
  auto claim = std::make_unique<LoopbackPort>(port);
  ASSERT_TRUE(claim->held());
  InheritingChild child;
  ASSERT_TRUE(child.started());
  claim.reset();
  EXPECT_TRUE(LoopbackPort(port).held()) << "the started program still holds the watcher's port";
}

}  // namespace
}  // namespace sorune::platform
