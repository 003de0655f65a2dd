/*
 * Checks the text helpers that the import relies on: regular expressions over UTF-8, trimming,
 * digit and integer parsing, NFKC folding, and decoding of bytes named by an encoding label. The
 * tests share no state; each passes literal input to a helper and compares the UTF-8 or number
 * that comes back. The decoding tests complement each other: one covers byte order marks and
 * spellings of labels, one the replacement of broken bytes, and the last runs a table of labels
 * through both known_encoding and decode.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"

namespace sorune::text {
namespace {

// The digits and the space between them are full-width (U+3000), so \d and \s have to go by
// Unicode properties; ASCII classes would find nothing here.
TEST(RegexTest, DigitsAndSpacesAreUnicode) {
  Regex re(R"((\d+)\s(\d+))");
  auto m = re.search("予約 １２\u3000３４ です");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->str(1), "１２");
  EXPECT_EQ(m->str(2), "３４");
  // Offsets are bytes into the UTF-8 subject.
  EXPECT_EQ(m->begin(), std::string("予約 ").size());
}

TEST(RegexTest, MatchKinds) {
  Regex re(R"(\d{1,2}:\d\d)");
  // match_start ties only the beginning: the 〜 left over after 9:30 does no harm, while an x in
  // front does. full_match also refuses the trailing space below.
  EXPECT_TRUE(re.match_start("9:30〜"));
  EXPECT_FALSE(re.match_start("x9:30"));
  EXPECT_TRUE(re.full_match("09:30"));
  EXPECT_FALSE(re.full_match("09:30 "));
  auto all = re.find_all("9:00 10:15 x 23:59");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].str(), "23:59");
  // The + makes the two slashes of TC//DH one separator, so no empty string appears between TC and
  // DH.
  EXPECT_EQ(Regex("[、/]+").split("院長、TC//DH"), (std::vector<std::string>{"院長", "TC", "DH"}));
  EXPECT_EQ(Regex("\\s+").replace_all("a\u3000 b", "-"), "a-b");
}

TEST(RegexTest, OptionalGroupAbsentAndEmptyMatchesEnd) {
  Regex re("(a)?b");
  auto m = re.search("xb");
  ASSERT_TRUE(m);
  // has() is what tells a group that took no part from one that matched nothing, since str() gives
  // "" either way.
  EXPECT_FALSE(m->has(1));
  EXPECT_EQ(m->str(1), "");
  // The empty matches lie before あ, before い and at the end, which makes three. Stepping by bytes
  // through the six bytes would give seven and cut characters apart.
  EXPECT_EQ(Regex("x*").find_all("あい").size(), 3u);
  EXPECT_THROW(Regex("(unclosed"), ValueError);
}

TEST(TextTest, TrimLengthDigits) {
  EXPECT_EQ(trim("\u3000 院長\t\n"), "院長");
  EXPECT_EQ(trim_end("  a \u3000"), "  a");
  EXPECT_EQ(trim(""), "");
  // Nine code points, though the text takes 13 bytes: 令 and 和 are three bytes each.
  EXPECT_EQ(length("令和8.07.04"), 9u);
  EXPECT_TRUE(is_digit(U'７'));
  EXPECT_EQ(digit_value(U'７'), 7);
  EXPECT_EQ(digit_value(U'a'), -1);
  EXPECT_EQ(parse_int(" -１５ "), -15);
  EXPECT_EQ(parse_int("+7"), 7);
  EXPECT_FALSE(parse_int("1.5"));
  EXPECT_FALSE(parse_int(""));
  // Nineteen digits would still fit a signed 64-bit integer, yet the parser refuses them, so the
  // result is empty and not a shortened number.
  EXPECT_FALSE(parse_int("1234567890123456789"));
}

TEST(TextTest, Nfkc) {
  EXPECT_EQ(nfkc("Ｄｒ．\u3000院長"), "Dr. 院長");
  EXPECT_EQ(nfkc("ｶｳﾝｾﾘﾝｸﾞ1"), "カウンセリング1");
  // The full-width tilde U+FF5E folds to ASCII, but the wave dash U+301C on the next line has no
  // compatibility mapping and stays. Code that looks for a time range must expect both.
  EXPECT_EQ(nfkc("～"), "~");
  EXPECT_EQ(nfkc("〜"), "〜");
}

TEST(DecodeTest, LabelsPeopleWrite) {
  const std::string sjis = "\x97\x5c\x96\xf1";  // 予約 in cp932
  for (const char* label : {"cp932", "shift_jis", "Shift_JIS", "sjis", "windows-31j", "ms932"}) {
    EXPECT_EQ(decode(sjis, label), "予約") << label;
  }
  EXPECT_EQ(decode("\xcd\xbd\xcc\xf3", "euc-jp"), "予約");
  EXPECT_EQ(decode("caf\xe9", "latin-1"), "café");
  // utf-8-sig drops a leading byte order mark and accepts its absence, whereas plain utf-8 keeps
  // the mark as U+FEFF, which would become part of the first header cell.
  EXPECT_EQ(decode("\xEF\xBB\xBFid", "utf-8-sig"), "id");
  EXPECT_EQ(decode("id", "utf-8-sig"), "id");
  EXPECT_EQ(decode("\xEF\xBB\xBFid", "utf-8"), "\uFEFFid");
  // Without a byte order mark utf-16 is read as little-endian; the FE FF on the next line switches
  // to big-endian and is itself dropped.
  EXPECT_EQ(decode(std::string("a\0b\0", 4), "utf-16"), "ab");
  EXPECT_EQ(decode(std::string("\xFE\xFF\0a", 4), "utf-16"), "a");
}

TEST(DecodeTest, UndecodableBytesBecomeReplacementCharacter) {
  // The literals are split because a hex escape would otherwise take the b as a further digit.
  EXPECT_EQ(decode("a\xff" "b", "utf-8"), "a\uFFFD" "b");
  // A lone lead byte of cp932 gives U+FFFD, not ICU's default U+001A.
  std::string out = decode("a\x81", "cp932");
  EXPECT_EQ(out, "a\uFFFD");
  EXPECT_THROW(decode("a", "klingon-8"), ValueError);
  EXPECT_FALSE(known_encoding("klingon-8"));
  EXPECT_TRUE(known_encoding("cp932"));
  EXPECT_EQ(sanitize_utf8("ok\xc3"), "ok\uFFFD");
}

// Every label an import configuration may name for a clinic's export, each
// decoding a sample in its encoding. The Windows build carries only the
// converters these need (a trimmed ICU data set), so a label whose converter
// was left out fails here rather than at a clinic.
TEST(DecodeTest, EveryExportEncodingLabelOpens) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string want;
  };
  // The bytes 81 60 separate the tables: cp932 gives ～ (U+FF5E), a strict Shift_JIS table 〜
  // (U+301C). The shift_jis and sjis labels must therefore open the cp932 converter too.
  const std::string sjis = "\x97\x5C\x96\xF1\x81\x60\x87\x40";  // 予約～① (cp932 has ～ and ①)
  const std::string sjis_text = "予約～①";
  const std::vector<Case> cases = {
      {"cp932", sjis, sjis_text},          {"CP932", sjis, sjis_text},
      {"shift_jis", sjis, sjis_text},      {"Shift_JIS", sjis, sjis_text},
      {"shift-jis", sjis, sjis_text},      {"sjis", sjis, sjis_text},
      {"s-jis", sjis, sjis_text},          {"mskanji", sjis, sjis_text},
      {"windows-31j", sjis, sjis_text},    {"ms932", sjis, sjis_text},
      {"euc-jp", "\xcd\xbd\xcc\xf3", "予約"}, {"euc_jp", "\xcd\xbd\xcc\xf3", "予約"},
      {"eucjp", "\xcd\xbd\xcc\xf3", "予約"},
      {"utf-8", "\xe4\xba\x88", "予"},     {"UTF-8", "\xe4\xba\x88", "予"},
      {"utf8", "\xe4\xba\x88", "予"},      {"utf_8", "\xe4\xba\x88", "予"},
      {"utf-8-sig", "\xEF\xBB\xBF\xe4\xba\x88", "予"},
      {"utf-16", std::string("\xFF\xFE\x88\x4E", 4), "予"},
      {"utf_16", std::string("\x88\x4E", 2), "予"},
      {"utf-16le", std::string("\x88\x4E", 2), "予"},
      {"utf-16be", std::string("\x4E\x88", 2), "予"},
      {"latin-1", "caf\xe9", "café"},     {"latin1", "caf\xe9", "café"},
      {"iso-8859-1", "caf\xe9", "café"},  {"l1", "caf\xe9", "café"},
      {"windows-1252", "\x80 caf\xe9", "€ café"}, {"cp1252", "\x80 caf\xe9", "€ café"},
      {"us-ascii", "id", "id"},           {"ascii", "id", "id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(known_encoding(c.label));
    EXPECT_EQ(decode(c.bytes, c.label), c.want);
  }
}

}  // namespace
}  // namespace sorune::text
