// UTF-8 and UTF-16 both ways, with damaged text on either side.
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorune::platform {
namespace {

// The UTF-8 bytes of U+FFFD, which stand in the expected text wherever a surrogate has no partner.
const std::string kFffd = "\xEF\xBF\xBD";

// A high surrogate counts only together with the low one right after it. In the last case D83E is
// followed by another D83E, so the first is replaced and the second still pairs with DDB7.
TEST(WideText, Utf16BecomesUtf8) {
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
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(1, char16_t(0)), std::string(1, '\0')},
      // Windows names may hold a lone surrogate; it becomes U+FFFD and the
      // rest stays.
      {std::u16string(u"a") + char16_t(0xD83E) + u"b", "a" + kFffd + "b"},
      {std::u16string(u"a") + char16_t(0xDDB7), "a" + kFffd},
      {std::u16string(1, char16_t(0xD83E)), kFffd},
      {std::u16string{char16_t(0xDDB7), char16_t(0xD83E)}, kFffd + kFffd},  // pair in the wrong order
      {std::u16string{char16_t(0xD83E), char16_t(0xD83E), char16_t(0xDDB7)}, kFffd + "\xF0\x9F\xA6\xB7"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.in), c.want) << c.want;
}

// The number of replacements matters. A sequence that began well and was cut short gives one: E3
// 81 before "a" is a single U+FFFD. A byte that can't follow its lead ends the sequence at once
// and is judged again by itself, so E0 80 AF gives three. The byte that breaks a sequence is not
// swallowed, which is why "a" and the backslash survive.
TEST(WideText, Utf8BecomesUtf16) {
  struct Case {
    const char* why;
    std::string in;
    std::u16string want;
  };
  const std::u16string r(1, u'\uFFFD');
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"ASCII", "miora --help", u"miora --help"},
      {"Japanese", "ソルネちゃん 令和8.07.04 〜～", u"ソルネちゃん 令和8.07.04 〜～"},
      {"two-byte", "café", u"café"},
      {"four-byte: a surrogate pair", "\xF0\x9F\xA6\xB7", u"\U0001F9B7"},
      {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"stray continuation byte", "a\x80" "b", u"a" + r + u"b"},
      {"lead byte cut short by ASCII", "\xE3\x81" "a", r + u"a"},
      {"lead byte cut short at the end", "a\xE3\x81", u"a" + r},
      {"lead byte cut short by another lead", "\xE3\xE3\x81\x82", r + u"あ"},
      {"overlong two-byte", "\xC0\xAF", r + r},
      {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
      {"encoded surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"never a UTF-8 byte", "\xFF\xFE" "a", r + r + u"a"},
      {"cp932 bytes", "\x83\x5C", r + u"\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_from_utf8(c.in), c.want) << c.why;
}

TEST(WideText, RoundTripsEveryKindOfCharacter) {
  // Holds characters of one, two, three and four UTF-8 bytes. A genuine U+FFFD must pass through
  // as an ordinary character.
  const std::u16string text = u"a\u00e9\u3042\uff5e\U0001F9B7\U00020B9F歯\uFFFD";
  EXPECT_EQ(utf16_from_utf8(utf8_from_utf16(text)), text);
}

TEST(WideText, DecoderCompletesASequenceSplitAcrossPieces) {
  // "あ🦷" split after every byte: nothing comes out until a character is
  // whole, and no U+FFFD appears.
  const std::string bytes = "\xE3\x81\x82\xF0\x9F\xA6\xB7";
  Utf8Decoder decoder;
  std::u16string out;
  std::vector<std::size_t> sizes;
  for (char b : bytes) {
    // The view covers only the loop variable, so the decoder has to keep the unfinished bytes
    // themselves and not the view. Output is appended to what out already holds.
    decoder.decode(std::string_view(&b, 1), out);
    sizes.push_back(out.size());
  }
  EXPECT_EQ(out, u"あ\U0001F9B7");
  // Units after each byte: あ appears with its third byte, and the tooth adds both halves of its
  // surrogate pair together with its fourth, going from 1 to 3.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 1, 1, 1, 1, 3}));
  EXPECT_FALSE(decoder.pending());
  decoder.finish(out);
  EXPECT_EQ(out, u"あ\U0001F9B7");
}

TEST(WideText, DecoderEndsAnUnfinishedSequenceAsOneReplacement) {
  Utf8Decoder decoder;
  std::u16string out;
  decoder.decode("x\xF0\x9F", out);
  EXPECT_EQ(out, u"x");
  EXPECT_TRUE(decoder.pending());
  decoder.finish(out);
  EXPECT_EQ(out, u"x\uFFFD");
  EXPECT_FALSE(decoder.pending());
  // After the end, the next text starts clean.
  decoder.decode("\xA6", out);
  // A6 would have been a valid third byte for F0 9F. It gets a replacement of its own because
  // finish() dropped the old state.
  EXPECT_EQ(out, u"x\uFFFD\uFFFD");
}

#if defined(_WIN32)
TEST(WideText, WideStringsOfTheWindowsApi) {
  EXPECT_EQ(to_wide("C:\\ソルネ\\予約.csv"), L"C:\\ソルネ\\予約.csv");
  EXPECT_EQ(from_wide(L"C:\\ソルネ\\予約.csv"), "C:\\ソルネ\\予約.csv");
  EXPECT_EQ(from_wide(std::wstring(1, wchar_t(0xD83E))), kFffd);
}
#endif

}  // namespace
}  // namespace sorune::platform
