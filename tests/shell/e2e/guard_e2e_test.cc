// `sorune --watch` beside other holders of its loopback port: the watcher of
// the user at the PC runs whoever else holds the port, there is one per user
// account, and a watcher that cannot start says so once and logs why.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

// A loopback socket bound by the test, as any other program would hold the
// port; a free port is picked. Closed at the end of the scope.
class PortHolder {
 public:
  PortHolder() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~PortHolder() { close(fd_); }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  // The port held, 0 when binding failed.
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Whether nothing holds the port now.
bool port_free(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

// Starts the home's watcher and waits for its start entry (or its early end).
Proc start_watcher(ScratchHome& h) {
  h.settle_todays_reminder();
  Proc watcher = h.start({"--watch"});
  eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0 || !watcher.running(); });
  return watcher;
}

TEST(WatcherGuard, AnotherProgramOnThePortStopsNoWatcher) {
  PortHolder other;
  ASSERT_NE(other.port(), 0);
  ScratchHome h;
  h.env["SORUNE_TEST_GUARD_PORT"] = std::to_string(other.port());
  Proc watcher = start_watcher(h);
  ASSERT_TRUE(watcher.running()) << "the watcher ended: " << watcher.wait(0ms).value_or(-1);
  ScratchHome::put(source_file(kCsv), h.inbox, "ポートは別のプログラム.csv");
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "実行完了: ポートは別のプログラム.csv（5件）") == 1; }))
      << files::read_all(h.log);
  ASSERT_TRUE(h.wait_opened(1));
  EXPECT_EQ(h.opened(), h.pages("ミオラ結果_"));

  // A second watcher of the same user, which could claim no port either,
  // still ends at once and writes nothing.
  RunOutput second = h.run({"--watch"}, 10s);
  EXPECT_EQ(second.exit, 0);
  EXPECT_EQ(second.out, "");
  EXPECT_TRUE(watcher.running());
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始"), 1u);
}

TEST(WatcherGuard, EveryUserAccountHasItsOwnWatcherAndTheFirstClaimsThePort) {
  int port = 0;
  {
    PortHolder probe;
    port = probe.port();
  }
  ASSERT_NE(port, 0);
  ScratchHome first_user, second_user;
  first_user.env["SORUNE_TEST_GUARD_PORT"] = second_user.env["SORUNE_TEST_GUARD_PORT"] = std::to_string(port);
  Proc first = start_watcher(first_user);
  ASSERT_TRUE(first.running());
  EXPECT_FALSE(port_free(port)) << "the watcher left a free port unclaimed";

  Proc second = start_watcher(second_user);
  ASSERT_TRUE(second.running()) << "another account's watcher on the port stopped this one";
  ScratchHome::put(source_file(kCsv), second_user.inbox, "二人目.csv");
  EXPECT_TRUE(eventually([&] { return count_containing(second_user.log_lines(), "実行完了: 二人目.csv（5件）") == 1; }))
      << files::read_all(second_user.log);
  EXPECT_TRUE(first.running());
}

TEST(WatcherGuard, AWatcherThatCannotStartSaysSoOnceAndLogsWhy) {
  ScratchHome h;
  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  // A folder where the lock file belongs: no lock can be made there.
  const std::string lock = files::join(h.data, ".watch.lock");
  fs::create_directories(files::to_path(lock));
  RunOutput r = h.run({"--watch"}, 20s);
  ASSERT_EQ(r.exit, 1) << r.out;
  // Without a display the one notice is on standard output.
  EXPECT_EQ(r.out.rfind("エラーが発生しました。\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("エラーが発生しました。", 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("見張りの目印「" + lock + "」を作れません"), std::string::npos) << r.out;
  const std::vector<std::string> log = h.log_lines();
  EXPECT_EQ(count_containing(log, "監視を開始できませんでした:"), 1u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(log, "見張りの目印「" + lock + "」を作れません"), 1u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(log, "監視を開始しました"), 0u);
  EXPECT_TRUE(h.live_processes().empty());
}

}  // namespace
}  // namespace sorune::e2e
