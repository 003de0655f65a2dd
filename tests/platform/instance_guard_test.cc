// The single-instance guard: one holder per port, released with its holder.
#include "platform/instance_guard.h"

#include <gtest/gtest.h>

namespace sorune::platform {
namespace {

TEST(InstanceGuardTest, OneHolderPerPort) {
  // A port no program holds: the first the guard itself can take, well below
  // the range the system hands out to connections by itself.
  int port = 0;
  for (int p = 24000; p < 24400 && port == 0; ++p) {
    if (InstanceGuard(p).held()) port = p;
  }
  ASSERT_NE(port, 0) << "no free port in 24000-24399";
  {
    InstanceGuard first(port);
    EXPECT_TRUE(first.held());
    InstanceGuard second(port);
    EXPECT_FALSE(second.held());
  }
  InstanceGuard again(port);
  EXPECT_TRUE(again.held());
}

}  // namespace
}  // namespace sorune::platform
