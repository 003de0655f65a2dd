// The command line as UTF-8: the arguments as they reach a program's body.
#include "platform/entry_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorune::platform {
namespace {

TEST(EntryPoint, NarrowArgumentsPassAsTheyAre) {
  char prog[] = "sorune";
  char arg[] = "--SETUP";
  char* argv[] = {prog, arg, nullptr};
  EXPECT_EQ(utf8_args(2, argv), (std::vector<std::string>{"sorune", "--SETUP"}));
  EXPECT_TRUE(utf8_args(0, argv).empty());
}

#if defined(_WIN32)
TEST(EntryPoint, WideArgumentsBecomeUtf8) {
  wchar_t prog[] = L"C:\\ソルネ\\sorune.exe";
  wchar_t arg[] = L"--watch";
  wchar_t* argv[] = {prog, arg, nullptr};
  EXPECT_EQ(utf8_args(2, argv), (std::vector<std::string>{"C:\\ソルネ\\sorune.exe", "--watch"}));
}
#endif

}  // namespace
}  // namespace sorune::platform
