// The loopback port claim: one holder per port, released with its holder.
#include "platform/loopback_port.h"

#include <gtest/gtest.h>

namespace sorune::platform {
namespace {

TEST(LoopbackPortTest, OneHolderPerPort) {
  // A port no program holds: the first the claim itself can take, well below
  // the range the system hands out to connections by itself.
  int port = 0;
  for (int p = 24000; p < 24400 && port == 0; ++p) {
    if (LoopbackPort(p).held()) port = p;
  }
  ASSERT_NE(port, 0) << "no free port in 24000-24399";
  {
    LoopbackPort first(port);
    EXPECT_TRUE(first.held());
    LoopbackPort second(port);
    EXPECT_FALSE(second.held());
  }
  LoopbackPort again(port);
  EXPECT_TRUE(again.held());
}

}  // namespace
}  // namespace sorune::platform
