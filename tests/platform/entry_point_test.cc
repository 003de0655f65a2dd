// The command line as UTF-8: what a Windows program's UTF-16 arguments become.
#include "platform/entry_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorune::platform {
namespace {

TEST(EntryPoint, Utf16BecomesUtf8) {
  struct Case {
    std::u16string in;
    std::string want;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"--watch", "--watch"},
      {u"C:\\Users\\歯科\\デスクトップ\\sorune_取込\\予約.csv", "C:\\Users\\歯科\\デスクトップ\\sorune_取込\\予約.csv"},
      {u"caf\u00e9 \u301c\uff5e", "café 〜～"},
      {u"\U0001F9B7", "\xF0\x9F\xA6\xB7"},  // a tooth: a surrogate pair
      // Windows names may hold a lone surrogate; it becomes U+FFFD and the
      // rest stays.
      {std::u16string(u"a") + char16_t(0xD83E) + u"b", "a\xEF\xBF\xBD" "b"},
      {std::u16string(u"a") + char16_t(0xDDB7), "a\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xD83E)), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.in), c.want) << c.want;
}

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
