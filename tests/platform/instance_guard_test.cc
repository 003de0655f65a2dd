// The single-instance guard: the lock file decides, the port comes along
// only where it is free, and a second watcher of the same user takes
// neither.
#include "platform/instance_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

using test_util::TempDir;

// A port that was free a moment ago, above `after` and well below the range
// the system hands out to connections by itself. Each test looks in a range
// of its own, since ctest runs them side by side.
int free_port(int after) {
  for (int p = after + 1; p < after + 200; ++p) {
    if (LoopbackPort(p).held()) return p;
  }
  return 0;
}

TEST(InstanceGuardTest, TheLockDecidesAndThePortComesAlongWhereFree) {
  TempDir dir;
  const int port = free_port(24400);
  ASSERT_NE(port, 0);
  {
    InstanceGuard user_a(dir.sub("a.lock"), port);
    EXPECT_TRUE(user_a.held());
    EXPECT_TRUE(user_a.port_held());
    EXPECT_FALSE(LoopbackPort(port).held());
    // Another user (another data folder) while the port is taken: runs.
    InstanceGuard user_b(dir.sub("b.lock"), port);
    EXPECT_TRUE(user_b.held());
    EXPECT_FALSE(user_b.port_held());
  }
  // Any other program on the port stops nobody either.
  LoopbackPort other(port);
  ASSERT_TRUE(other.held());
  InstanceGuard user_a(dir.sub("a.lock"), port);
  EXPECT_TRUE(user_a.held());
  EXPECT_FALSE(user_a.port_held());
}

TEST(InstanceGuardTest, ASecondGuardOfTheSameUserTakesNothing) {
  TempDir dir;
  const int port = free_port(24600);
  const int second_port = free_port(port);
  ASSERT_NE(second_port, 0);
  InstanceGuard first(dir.sub("a.lock"), port);
  ASSERT_TRUE(first.held());
  InstanceGuard second(dir.sub("a.lock"), second_port);
  EXPECT_FALSE(second.held());
  EXPECT_FALSE(second.port_held());
  EXPECT_TRUE(LoopbackPort(second_port).held()) << "the second guard claimed its port all the same";
}

TEST(InstanceGuardTest, ALockThatCannotBeMadeThrows) {
  TempDir dir;
  EXPECT_THROW(InstanceGuard(dir.sub("無い/a.lock"), free_port(24800)), std::system_error);
}

}  // namespace
}  // namespace sorune::platform
