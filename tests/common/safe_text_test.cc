#include "common/safe_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

namespace sorune {
namespace {

using safe_text::clean;
using safe_text::is_valid_utf8;
using safe_text::quote;

TEST(SafeTextTest, ValidUtf8IsToldFromEveryKindOfBrokenSequence) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"abc", true},
      {"予約一覧", true},
      {"\xF0\x9F\xA6\xB7", true},          // 🦷, four bytes
      {"\xFF", false},                      // never a UTF-8 byte
      {"\xE4\xBA", false},                  // 予 cut short
      {"\xC0\xAF", false},                  // overlong "/"
      {"\xED\xA0\x80", false},              // a surrogate
      {"\xF4\x90\x80\x80", false},          // beyond U+10FFFF
      {"ok\x80", false},                    // a lone continuation byte
      {std::string("a\0b", 3), true},       // NUL is valid UTF-8 (quote escapes it)
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << quote(c.bytes);
}

TEST(SafeTextTest, BrokenBytesAndControlsBecomeEscapes) {
  struct Case {
    std::string bytes;
    std::string quoted;   // quote(): one line
    std::string cleaned;  // clean(): line feeds stay
  };
  const std::vector<Case> cases = {
      {"予約一覧.csv", "予約一覧.csv", "予約一覧.csv"},
      {"\"\xFF", "\"\\xFF", "\"\\xFF"},
      {"\xE4\xBA!", "\\xE4\\xBA!", "\\xE4\\xBA!"},  // each byte of a cut sequence shows
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      {"一行目\n二行目", "一行目\\x0A二行目", "一行目\n二行目"},
      {"a\r\nb\rc", "a\\x0D\\x0Ab\\x0Dc", "a\nb\\x0Dc"},  // a line end of Windows is one
      {"\x1B[31m赤", "\\x1B[31m赤", "\\x1B[31m赤"},  // no terminal colours from a file
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"a\tb\x7F", "a\tb\\x7F", "a\tb\\x7F"},
      {"\xC2\x85", "\\u0085", "\\u0085"},                       // C1 next line
      {"abc\xE2\x80\xAE" "fdp.exe", "abc\\u202Efdp.exe", "abc\\u202Efdp.exe"},  // right-to-left override
      {"\xE2\x80\x8F" "a", "\\u200Fa", "\\u200Fa"},                        // right-to-left mark
      {"一行目\xE2\x80\xA8" "2026-07-06 09:00:00 偽", "一行目\\u2028" "2026-07-06 09:00:00 偽",
       "一行目\\u2028" "2026-07-06 09:00:00 偽"},                                  // line separator
      {"a\xE2\x80\xA9" "b", "a\\u2029b", "a\\u2029b"},                        // paragraph separator
      {"a\xE2\x80\xA7\xE2\x80\xAA", "a\xE2\x80\xA7\\u202A", "a\xE2\x80\xA7\\u202A"},  // U+2027 is text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote(c.bytes), c.quoted);
    EXPECT_EQ(clean(c.bytes), c.cleaned);
    EXPECT_TRUE(is_valid_utf8(quote(c.bytes)));
  }
}

// Every bidirectional control, and its neighbours that are none.
TEST(SafeTextTest, BidiControlsAreExactlyUnicodesSet) {
  const std::vector<char32_t> controls = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                          0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (char32_t cp : controls) EXPECT_TRUE(safe_text::is_bidi_control(cp)) << std::hex << static_cast<unsigned>(cp);
  // Joiners, separators and spaces nearby only look related.
  const std::vector<char32_t> others = {0x061B, 0x061D, 0x200B, 0x200D, 0x2028, 0x2029,
                                        0x202F, 0x2065, 0x206A, 0x3000, 0xFEFF, 'a'};
  for (char32_t cp : others) EXPECT_FALSE(safe_text::is_bidi_control(cp)) << std::hex << static_cast<unsigned>(cp);
}

// What a page shows of outside text: only the bidirectional controls change,
// whole and uncut; everything quote() would escape besides stays as it is.
TEST(SafeTextTest, PagesShowBidiControlsAsEscapes) {
  struct Case {
    std::string bytes;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"予約一覧.csv", "予約一覧.csv"},
      {"予約\xE2\x80\xAE" "vsc.exe", "予約\\u202Evsc.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},                       // an isolate around x
      {"a\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "a\\u200E\\u200F\\u061C"},  // the marks
      {"\xE2\x80\x8D\xE2\x80\xA8\xD8\x9B", "\xE2\x80\x8D\xE2\x80\xA8\xD8\x9B"},   // other characters of those blocks
      {"行1\n行2\x1B\xFF", "行1\n行2\x1B\xFF"},                                  // controls and broken bytes: not a page's business here
      {"\xE2\x80", "\xE2\x80"},                                                  // a cut-off sequence is no control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(quote(c.bytes));
    EXPECT_EQ(safe_text::escape_bidi_controls(c.bytes), c.want);
  }
}

// Lengths count code points, the cut mark included, and an escape is never
// cut in two.
TEST(SafeTextTest, LongTextsAreCutByCodePoints) {
  struct Case {
    std::string bytes;
    std::size_t limit;
    std::string want;
  };
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "あ";
  std::string kana79;
  for (int i = 0; i < 79; ++i) kana79 += "あ";
  const std::vector<Case> cases = {
      {kana, 80, kana79 + "…"},
      {kana, 100, kana},
      {kana, 0, kana},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcde…"},
      {"ab\xFF\xFF", 5, "ab…"},  // "\xFF" would end mid-escape: it goes whole
      {"ab\xFF\xFF", 7, "ab\\xFF…"},
      {"ab\xFF", 6, "ab\\xFF"},
      {"xyz", 1, "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    const std::string got = quote(c.bytes, c.limit);
    EXPECT_EQ(got, c.want);
    if (c.limit > 0) {
      EXPECT_LE(text::length(got), c.limit);
    }
  }
  EXPECT_EQ(text::length(quote(kana)), safe_text::QUOTE_LIMIT);
  // A huge text is cut as cheaply as a short one, and still to the limit.
  const std::string huge(50u << 20, '\xFF');
  const std::size_t cut = text::length(clean(huge, safe_text::MESSAGE_LIMIT));
  EXPECT_LE(cut, safe_text::MESSAGE_LIMIT);
  EXPECT_GT(cut, safe_text::MESSAGE_LIMIT - 4);
}

}  // namespace
}  // namespace sorune
