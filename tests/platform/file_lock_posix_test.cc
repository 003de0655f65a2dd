// The file lock between processes on POSIX systems: another process finds
// it held, the holder's end releases it however the process ends, a lock
// that waits gets it once the holder lets go, and programs the holder
// starts do not inherit it (Linux's /proc shows it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_lock.h"
#include "tests/fixtures/lock_waiters.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

using test_util::TempDir;

// Whether a new process (a fork, with its own open of the file) gets the
// lock.
bool other_process_gets(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) _exit(FileLock(path).held() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockPosixTest, AnotherProcessWaitsUntilTheHolderEndsHoweverItEnds) {
  TempDir dir;
  const std::string path = dir.sub("x.lock");
  {
    FileLock lock(path);
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(other_process_gets(path));
  }
  EXPECT_TRUE(other_process_gets(path));

  // A holder killed outright: the system releases its lock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    FileLock lock(path);
    const char told = lock.held() ? 'y' : 'n';
    (void)!write(ready[1], &told, 1);
    pause();
    _exit(0);
  }
  char told = 0;
  ASSERT_EQ(read(ready[0], &told, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(told, 'y');
  EXPECT_FALSE(FileLock(path).held());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(FileLock(path).held());
}

// The holder lets go only once the other lock is seen waiting for it, so a
// lock that did not wait (or waited on nothing) is caught either way.
TEST(FileLockPosixTest, AWaitingLockIsTakenWhenTheHolderLetsGo) {
  TempDir dir;
  const std::string path = dir.sub("状態.lock");
  std::optional<FileLock> holder(std::in_place, path);
  ASSERT_TRUE(holder->held());
  if (!test_util::lock_waiters(path)) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  std::atomic<bool> released{false};
  std::atomic<bool> done{false};
  bool held = false;
  bool after_release = false;
  std::thread other([&] {
    FileLock waiting(path, LockWait::until_free);
    held = waiting.held();
    after_release = released.load();
    done = true;
  });
  const bool seen = test_util::wait_for_lock_waiters(path, 1, [&] { return done.load(); });
  released = true;
  holder.reset();
  other.join();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(held);
  EXPECT_TRUE(after_release) << "taken while the holder still held it";
  // A waiting lock on a free file holds it at once.
  EXPECT_TRUE(FileLock(path, LockWait::until_free).held());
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

TEST(FileLockPosixTest, StartedProgramsDoNotInheritTheLock) {
  TempDir dir;
  const std::string path = dir.sub("x.lock");
  {
    // The probe sees a descriptor that is inherited.
    const int fd = ::open(dir.sub("probe").c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string seen = child_descriptors();
    ::close(fd);
    ASSERT_NE(seen.find(dir.sub("probe")), std::string::npos) << seen;
  }
  FileLock lock(path);
  ASSERT_TRUE(lock.held());
  const std::string seen = child_descriptors();
  EXPECT_EQ(seen.find(path), std::string::npos) << seen;
}

}  // namespace
}  // namespace sorune::platform
