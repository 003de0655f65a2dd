// Standard output on Windows when it is not a console (a file or a pipe, as
// when these tests run): it keeps its stream buffer and its UTF-8 bytes.
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <iostream>

#include "platform/console.h"

namespace sorune::platform {
namespace {

bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

TEST(ConsoleWin, StreamsThatAreNoConsoleAreLeftAsTheyAre) {
  if (is_console(STD_OUTPUT_HANDLE) || is_console(STD_ERROR_HANDLE)) {
    GTEST_SKIP() << "run with standard output and error redirected to a file";
  }
  std::streambuf* out = std::cout.rdbuf();
  std::streambuf* err = std::cerr.rdbuf();
  prepare_console_output();
  EXPECT_EQ(std::cout.rdbuf(), out);
  EXPECT_EQ(std::cerr.rdbuf(), err);
}

}  // namespace
}  // namespace sorune::platform
