#include "report/page_helpers.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/files.h"
#include "platform/sorune_paths.h"
#include "report/page_file.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

TEST(Base64Test, Rfc4648Vectors) {
  // One byte left over at the end gives two padding signs, two bytes give one. The entry of zero
  // bytes needs its explicit length, since a string made from the bare literal would end at the
  // first zero.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      // Every bit set, and bytes above 0x7f: the last two alphabet letters and no sign trouble.
      {std::string("\xff\xfe\xfd\xfb", 4), "//79+w=="},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(base64::encode(bytes), expected) << expected;
}

TEST(Base64Test, LongInputHasNoLineBreaks) {
  std::string out = base64::encode(std::string(3000, 'x'));
  // 3000 bytes are 1000 groups of three, and each group becomes four letters.
  EXPECT_EQ(out.size(), 4000u);
  EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST(EscTest, MarkupCharactersAndNumbers) {
  EXPECT_EQ(esc("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f");
  EXPECT_EQ(esc("&lt;"), "&amp;lt;");  // & first, so nothing is escaped twice
  EXPECT_EQ(esc("行1\n行2　ソルネ"), "行1\n行2　ソルネ");
  EXPECT_EQ(esc(12), "12");
  EXPECT_EQ(esc(-3LL), "-3");
}

TEST(EscTest, BidiControlsCannotReorderThePage) {
  // A control becomes visible text: the bytes E2 80 AE come out as a backslash, u and 202E. The
  // first literal is split after \xAE because a hex escape takes in every hex digit that follows,
  // here the f and d of "fdp".
  const std::pair<std::string, std::string> cases[] = {
      // A file name that would show as "予約exe.pdf".
      {"予約\xE2\x80\xAE" "fdp.exe", "予約\\u202Efdp.exe"},
      // A patient name in an isolate, with markup inside.
      {"\xE2\x81\xA7<山田>\xE2\x81\xA9", "\\u2067&lt;山田&gt;\\u2069"},
      {"\xE2\x80\x8F\"", "\\u200F&quot;"},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(esc(value), want);
}

TEST(DayLabelTest, ReiwaDatesBecomeMonthDayWeekday) {
  const std::pair<std::string, std::string> cases[] = {
      {"令和8.07.04", "7/4（土）"},
      {"令和8.12.31", "12/31（木）"},
      {"令和8.07.04(土)", "7/4（土）"},
      {"令和７.１.５ 特殊枠", "1/5（日）"},  // full-width digits are digits
      {"令和6.02.29", "2/29（木）"},        // leap day
      {"令和8.02.30", "令和8.02.30"},       // no such day: unchanged
      {"令和8.13.01", "令和8.13.01"},
      {"令和99999999999999999999.1.1", "令和99999999999999999999.1.1"},
      {"—", "—"},
      {"2026-07-04", "2026-07-04"},
  };
  // The Reiwa year plus 2018 is the calendar year, so year 8 is 2026, where July 4 is a Saturday.
  // Text after a valid date is dropped; text without a valid date comes back as it is.
  for (const auto& [in, out] : cases) EXPECT_EQ(day_label(in), out) << in;
}

TEST(ReiwaToDateTest, FindsTheFirstDateAnywhere) {
  using namespace std::chrono;
  // The result is optional: text without a real date in the dotted form gives no value, and of two
  // dates the first counts.
  EXPECT_EQ(reiwa_to_date("令和7.1.5 特殊枠"), year_month_day(year(2025), month(1), day(5)));
  EXPECT_EQ(reiwa_to_date("受付 令和8.07.04 と 令和8.07.05"), year_month_day(year(2026), month(7), day(4)));
  EXPECT_FALSE(reiwa_to_date("令和8年7月4日"));
  EXPECT_FALSE(reiwa_to_date("令和7.02.29"));
  EXPECT_FALSE(reiwa_to_date(""));
}

TEST(NumberFormatTest, ClockTimesAndHours) {
  const std::pair<int, std::string> times[] = {{0, "00:00"}, {540, "09:00"}, {615, "10:15"}, {1005, "16:45"}, {1500, "25:00"}};
  // Hours do not wrap at midnight: 1500 minutes is 25 times 60 and prints as 25:00.
  for (const auto& [mins, text] : times) EXPECT_EQ(fmt_min(mins), text);

  // Units of the slot length, in printf %g: six significant digits, no
  // trailing zeros or point.
  struct Hours {
    long long units;
    int slot_min;
    std::string text;
  };
  const Hours hours[] = {{0, 15, "0時間"},       {1, 15, "0.25時間"},      {2, 15, "0.5時間"},
                         {3, 15, "0.75時間"},    {4, 15, "1時間"},         {36, 15, "9時間"},
                         {37, 15, "9.25時間"},   {400000, 15, "100000時間"}, {4000000, 15, "1e+06時間"},
                         {3, 10, "0.5時間"},     {1, 10, "0.166667時間"},  {3, 30, "1.5時間"},
                         {37, 30, "18.5時間"},   {0, 30, "0時間"}};
  // The value is units times slot length over 60: 37 units of 15 minutes are 555 minutes, 9.25
  // hours. A million hours needs seven digits and so turns to the exponent form.
  for (const Hours& h : hours) EXPECT_EQ(hours_txt(h.units, h.slot_min), h.text) << h.units << " x " << h.slot_min;
}

TEST(SoruneImgTest, EmbedsThePictureAsJpegDataUri) {
  test_util::TempDir dir;
  files::write_all(dir.sub("ソルネちゃん（怒りバージョン）.jpg"), "foobar");
  EXPECT_EQ(internal::sorune_img_from(dir.str(), "angry"),
            "<img class=\"sorune\" src=\"data:image/jpeg;base64,Zm9vYmFy\" alt=\"ソルネちゃん\">");
  // The third argument replaces the whole class value, so a caller who adds a class must repeat
  // "sorune".
  EXPECT_EQ(internal::sorune_img_from(dir.str(), "angry", "sorune sorune-fill"),
            "<img class=\"sorune sorune-fill\" src=\"data:image/jpeg;base64,Zm9vYmFy\" alt=\"ソルネちゃん\">");
}

TEST(SoruneImgTest, UnknownKindOrMissingPictureGivesNothing) {
  test_util::TempDir dir;
  files::write_all(dir.sub("ソルネちゃん（怒りバージョン）.jpg"), "x");
  EXPECT_EQ(internal::sorune_img_from(dir.str(), "grumpy"), "");
  EXPECT_EQ(internal::sorune_img_from(dir.str(), "sad"), "");
  // Even a directory that does not exist gives an empty text and no exception, so a page can do
  // without its picture.
  EXPECT_EQ(internal::sorune_img_from(dir.sub("nowhere"), "angry"), "");
}

// The table's names must be the names the pictures ship under, or pages
// silently lose them.
TEST(SoruneImgTest, EveryKindHasItsShippedPicture) {
  EXPECT_EQ(files::file_name(ASSET_DIR()), "web");
  EXPECT_EQ(SORUNE().size(), 9u);
  for (const auto& [kind, name] : SORUNE()) {
    EXPECT_TRUE(files::exists(files::join(ASSET_DIR(), name))) << kind << " " << name;
    // rfind with position 0 matches at the start alone, so this is a test of how the tag begins,
    // without the whole picture.
    EXPECT_EQ(sorune_img(kind, "sorune sorune-fill").rfind("<img class=\"sorune sorune-fill\" src=\"data:image/jpeg;base64,/9j/", 0), 0u)
        << kind;
  }
}

TEST(PageFileTest, ByteOrderMarkAndPlatformLineEnds) {
  // The line end of the platform the test runs on; CI runs it on both.
  const std::string nl = IS_WIN ? "\r\n" : "\n";
  const struct {
    std::string_view html;
    std::string want;
  } cases[] = {
      {"<p>\nx</p>\n", "\xEF\xBB\xBF<p>" + nl + "x</p>" + nl},
      {"<p>\r\nx</p>", "\xEF\xBB\xBF<p>\r\nx</p>"},
      {"", "\xEF\xBB\xBF"},
  };
  // A lone line feed becomes the platform's line end, while an existing CR LF stays as it is and
  // gets no second CR. An empty page still gets the byte order mark.
  for (const auto& c : cases) EXPECT_EQ(internal::page_bytes(c.html), c.want) << c.html;
}

}  // namespace
}  // namespace sorune
