/*
 * Checks how CSV text becomes rows and how the separator is guessed. Most tests feed literal text
 * to parse_csv and compare whole rows, or expect a ReadError where a file cannot be read reliably.
 * The separator tests call _sniff_delim alone, and the last test joins the two, parsing real files
 * with the guessed separator and comparing the records with JSON. That test needs the corpus on
 * disk and is skipped without it.
 */
#include "import/csv_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "common/json.h"
#include "tests/fixtures/corpus.h"

namespace sorune {
namespace {

// The text is a std::string because one case contains a NUL, at which a plain C string would end.
struct ParseCase {
  const char* name;
  std::string text;
  char sep;
  Rows want;
};

// A quote is special only as the first character of a field: after a leading space, or inside
// text, it is kept. Once a quoted field has closed, text up to the separator is appended and
// further quotes are literal, so "ab"c"d" gives abc"d".
TEST(CsvParserTest, CommonRules) {
  // Several cases turn on the difference between no row and an empty row. Empty text gives no
  // rows, while a single line end gives one row without fields. CR CR LF is one line end and adds
  // no empty row, but CR LF CR LF does.
  const ParseCase cases[] = {
      {"plain", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"no final line end", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
      {"CR LF", "a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"separator in quotes", "\"a,b\",c\n", ',', {{"a,b", "c"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\n", ',', {{"say \"hi\"", "x"}}},
      {"LF in quotes", "\"one\ntwo\",x\ny\n", ',', {{"one\ntwo", "x"}, {"y"}}},
      {"CR LF in quotes", "\"one\r\ntwo\",x\r\n", ',', {{"one\r\ntwo", "x"}}},
      {"lone CR in quotes", "\"one\rtwo\"\n", ',', {{"one\rtwo"}}},
      {"text after closing quote", "\"ab\"cd,e\n", ',', {{"abcd", "e"}}},
      {"quotes after the reopened field stay", "\"ab\"c\"d\",e\n", ',', {{"abc\"d\"", "e"}}},
      {"quote inside unquoted field", "ab\"c,d\n", ',', {{"ab\"c", "d"}}},
      {"spaces stay", " a , \"b\" \n", ',', {{" a ", " \"b\" "}}},
      {"empty line is an empty row", "a\n\nb\n", ',', {{"a"}, {}, {"b"}}},
      {"CR LF alone is an empty row", "a\r\n\r\nb", ',', {{"a"}, {}, {"b"}}},
      {"trailing separator", "a,\n,\n", ',', {{"a", ""}, {"", ""}}},
      {"empty quoted field", "\"\",\"\"\n", ',', {{"", ""}}},
      {"unclosed quote takes the rest", "a,\"bc\nd,e\n", ',', {{"a", "bc\nd,e\n"}}},
      {"unclosed quote at the end", "a,\"", ',', {{"a", ""}}},
      {"CR as the very last character", "a,b\r", ',', {{"a", "b"}}},
      {"CR CR LF", "a\r\r\nb\n", ',', {{"a"}, {"b"}}},
      {"empty text", "", ',', {}},
      {"one line end", "\n", ',', {{}}},
      {"tab", "a\tb,c\n", '\t', {{"a", "b,c"}}},
      {"semicolon with commas in quotes", "\"1,5\";x\n", ';', {{"1,5", "x"}}},
      {"Japanese text", "氏名,年齢\n山田　花子,45\n", ',', {{"氏名", "年齢"}, {"山田　花子", "45"}}},
      {"NUL is an ordinary character", std::string("a\0b,c\n", 6), ',', {{std::string("a\0b", 3), "c"}}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse_csv(c.text, c.sep), c.want) << c.name;
  }
}

// Outside quotes a CR is accepted only as part of a line end or as the last character. With text
// after it, the parser cannot tell a line break from damaged data, so it throws instead of joining
// or splitting rows.
TEST(CsvParserTest, LoneCarriageReturnWithTextAfterItFails) {
  for (const char* text : {"a\rb\n", "a,b\r1,2", "\"q\"\rx", "a,\rb", "a\r\rb", "\rx"}) {
    EXPECT_THROW(parse_csv(text, ','), ReadError) << text;
  }
  try {
    parse_csv("ok\nline two\rrest\n", ',');
    FAIL() << "no failure";
  } catch (const ReadError& e) {
    // The CR stands after the second line's first words, and the message must give that line so
    // that the user can find it.
    EXPECT_NE(std::string(e.what()).find("2 行目"), std::string::npos) << e.what();
  }
}

TEST(CsvParserTest, FieldLimitCountsCharacters) {
  const std::string at_limit(CSV_FIELD_LIMIT, 'x');
  // Exactly the limit passes; the next line adds one character and is refused.
  EXPECT_EQ(parse_csv(at_limit + ",y\n", ',')[0][0].size(), CSV_FIELD_LIMIT);
  EXPECT_THROW(parse_csv(at_limit + "x,y\n", ','), ReadError);

  std::string kana;  // three bytes a character: the limit is in characters
  for (std::size_t i = 0; i < CSV_FIELD_LIMIT; ++i) kana += "あ";
  // The accepted field is three times the limit in bytes, so a check on the byte size would
  // wrongly refuse Japanese text.
  EXPECT_EQ(parse_csv(kana, ',')[0][0].size(), 3 * CSV_FIELD_LIMIT);
  EXPECT_THROW(parse_csv(kana + "あ", ','), ReadError);

  // An unbalanced quote early in a large file runs into the limit.
  std::string big = "a,\"b\n";
  // The open quote swallows 20,000 lines of ten characters each, some 200,000 in one field.
  // Without the limit the parser would return a single huge row and the bookings would silently
  // vanish into it.
  for (int i = 0; i < 20000; ++i) big += "1,2,3,4,5\n";
  EXPECT_THROW(parse_csv(big, ','), ReadError);
}

// The guess takes the most frequent candidate within the first ten lines. Ties go to the comma,
// then the tab, then the semicolon, and a text with none of them gives the comma.
TEST(CsvParserTest, SniffDelim) {
  std::string ten_semicolon_lines;
  // These lines hold ten semicolons. The case below adds an eleventh line with twenty commas,
  // which would win if it were counted.
  for (int i = 0; i < 10; ++i) ten_semicolon_lines += "a;b\n";
  std::string crlf_lines;  // CR LF is one break: lines 6-10 count
  // Five semicolons here stand against ten commas in the next five lines. Counting CR and LF as
  // two breaks would end the sample before any comma and give the semicolon.
  for (int i = 0; i < 5; ++i) crlf_lines += "a;b\r\n";
  for (int i = 0; i < 5; ++i) crlf_lines += "a,b,c\r\n";

  const struct {
    std::string text;
    char want;
  } cases[] = {
      {"a,b;c\n", ','},
      {"a;b;c\n", ';'},
      {"a\tb\tc,d\n", '\t'},
      {"a,b\tc\n", ','},   // comma wins a tie with the tab
      {"a\tb;c\n", '\t'},  // tab wins a tie with the semicolon
      {"a;b,c\n", ','},
      {"abc\n", ','},
      {"", ','},
      {"\"x,y,z\";b;c\n", ','},  // commas in quotes count too
      {ten_semicolon_lines + "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\n", ';'},
      {crlf_lines, ','},
      {"a;b\ra;b\ra;b\ra;b\ra;b\ra;b\ra;b\ra;b\ra;b\ra;b\r1,2,3,4,5,6,7,8,9,10,11,12\n", ';'},
      {"a;b\u2028a;b\u2028a;b\u2028a;b\u2028a;b\u2028a;b\u2028a;b\u2028a;b\u2028a;b\u2028a;b\u2028"
       "1,2,3,4,5,6,7,8,9,10,11,12\n",
       ';'},
  };
  // The last two cases break lines with a lone CR and with U+2028. Their eleven commas come after
  // ten breaks; if those characters did not count as breaks, eleven commas would beat ten
  // semicolons.
  for (const auto& c : cases) {
    EXPECT_EQ(_sniff_delim(c.text), c.want) << c.text;
  }
}

// The csv-spectrum suite: each file with the records expected of it. The
// copies in the corpus lost the CR of their *_crlf files, so those are
// parsed with their line ends turned back into CR LF.
TEST(CsvParserTest, CsvSpectrum) {
  const std::string dir = test_util::corpus_dir("csv/csv-spectrum");
  if (!files::is_dir(dir)) GTEST_SKIP() << test_util::corpus_missing("csv/csv-spectrum");
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(files::to_path(dir + "/csvs"))) {
    std::string name = files::from_path(entry.path().stem());
    std::string text = files::read_all(files::from_path(entry.path()));
    // Converts only files without a CR. Adding one where it already exists would put an extra CR
    // into quoted fields, which keep their line ends as they are.
    if (name.ends_with("_crlf") && text.find('\r') == std::string::npos) {
      std::string crlf;
      for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      text = crlf;
    }
    Json want = json::parse(files::read_all(dir + "/json/" + name + ".json"));
    Rows rows = parse_csv(text, _sniff_delim(text));
    // Must stop the test here, since the loops below read rows[0] for the field names.
    ASSERT_FALSE(rows.empty()) << name;
    Json got = Json::array();
    for (std::size_t r = 1; r < rows.size(); ++r) {
      Json obj = Json::object();
      // Stops at the shorter of header and row, so a short row leaves keys out and then differs
      // from the expected record, with no read past its end.
      for (std::size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) obj[rows[0][c]] = rows[r][c];
      got.push_back(obj);
    }
    EXPECT_EQ(got, want) << name;
    ++compared;
  }
  // An empty directory would pass without comparing anything, so a minimum number of files is
  // required.
  EXPECT_GE(compared, 10);
}

}  // namespace
}  // namespace sorune
