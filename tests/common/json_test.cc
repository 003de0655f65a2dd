#include "common/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "common/safe_text.h"
#include "common/text.h"

namespace sorune {
namespace {

// A mistake in a JSON file is told in words a clinic can act on: what was
// being read, the line and the character (not the byte) where reading
// stopped, then the parser's own words without its code numbers.
TEST(JsonParseTest, MistakesAreToldByLineAndCharacter) {
  struct Case {
    const char* text;
    const char* what;
    std::string message;  // the start of the message
  };
  const std::vector<Case> cases = {
      {R"({"a": 1,})", "JSON",
       "JSONを読み取れません: 1 行目 9 文字目に書き間違いがあります（「,」「:」や括弧に、足りないものか余分なものがあります）。"},
      {"{\n  \"名前\": ほげ\n}", "予約一覧のJSON",
       "予約一覧のJSONを読み取れません: 2 行目 9 文字目に書き間違いがあります（「\"」で囲まれていない文字か、"},
      {"[1, 2", "シフト表のJSON", "シフト表のJSONを読み取れません: 1 行目 6 文字目に書き間違いがあります"},
      {"", "JSON", "JSONを読み取れません: 中身が空です"},
      {" \n\xE3\x80\x80", "予約一覧のJSON", "予約一覧のJSONを読み取れません: 中身が空です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      json::parse(c.text, c.what);
      ADD_FAILURE() << "parsed";
    } catch (const ValueError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(c.message, 0), 0u) << m;
      EXPECT_EQ(e.library_words().find("json.exception"), std::string::npos) << e.library_words();
      EXPECT_EQ(m.find("json.exception"), std::string::npos) << m;
      EXPECT_EQ(m.find("at line"), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
  }
  EXPECT_EQ(json::parse(R"({"名前": "ほげ"})")["名前"], "ほげ");
  try {
    json::parse(R"({"a": 1,})");
    ADD_FAILURE() << "parsed";
  } catch (const ValueError& e) {
    EXPECT_EQ(e.library_words(), "（JSONライブラリの説明: unexpected '}'; expected string literal）");
  }
}

// A broken file of any kind gives a message that is valid UTF-8 whatever
// the file held, says what the mistake is in Japanese and what to do (the
// caller's advice), keeps the parser's words short and after the Japanese,
// and never repeats the bytes the parser last read.
TEST(JsonParseTest, BrokenFilesGiveSafeJapaneseMessages) {
  struct Case {
    const char* what;
    std::string text;
    std::string start;    // after "テストを読み取れません: "
    std::string mistake;  // the kind of mistake, in the message
  };
  const std::string ff = "\xFF";
  const std::vector<Case> cases = {
      {"a byte that is no UTF-8", "{\"name\": \"" + ff + "\"}", "1 行目 11 文字目", "UTF-8 として読めない文字"},
      {"Shift_JIS text", "{\"name\": \"\x97\x5C\x96\xF1\"}", "1 行目 11 文字目", "UTF-8 として読めない文字"},
      {"a cut multi-byte character", "{\"name\": \"予\xE7\xB4\"}", "1 行目 13 文字目", "UTF-8 として読めない文字"},
      {"a surrogate", "{\"a\": \"\xED\xA0\x80\"}", "1 行目 9 文字目", "UTF-8 として読めない文字"},
      {"cut off", "{\"columns\": {\"予約日\": \"日付\"", "1 行目 25 文字目", "途中で終わっています"},
      {"cut off in a text", "{\"name\": \"ハクモ", "1 行目 14 文字目", "「\"」が閉じられていません"},
      {"a line break in a text", "{\"name\": \"a\nb\"}", "1 行目 12 文字目", "改行などの見えない文字"},
      {"an escape sequence", "{\"name\": \"\\q\"}", "1 行目 12 文字目", "「\\」の使い方"},
      {"a word without quotes", "{\"name\": ハクモクレン}", "1 行目 10 文字目", "「\"」で囲まれていない文字"},
      {"a broken number", "{\"slot_min\": -}", "1 行目 15 文字目", "数の書き方"},
      {"text after the end", "{} ,", "1 行目 4 文字目", "余分な文字"},
      {"a broken byte-order mark", "\xEF\xBB{}", "1 行目 2 文字目", "BOM"},
      {"a huge number", "{\"slot_min\": 1e999}", "大きすぎる数があります。", ""},
      {"bytes and a huge token", "[\"" + std::string(5000, '\xFF') + "\"]", "1 行目 3 文字目", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string m, words, trace;
    try {
      json::parse(c.text, "テスト", "直してください。");
      ADD_FAILURE() << "parsed";
      continue;
    } catch (const ValueError& e) {
      m = e.what();
      words = e.library_words();
      trace = failure_trace(e);
    }
    EXPECT_TRUE(safe_text::is_valid_utf8(m)) << safe_text::quote(m, 0);
    EXPECT_EQ(m.rfind("テストを読み取れません: " + c.start, 0), 0u) << m;
    EXPECT_NE(m.find(c.mistake), std::string::npos) << m;
    EXPECT_NE(m.find("直してください。"), std::string::npos) << m;
    // The parser's words stay out of what the staff read, and end the trace.
    EXPECT_EQ(m.find("ライブラリ"), std::string::npos) << m;
    EXPECT_EQ(m.substr(m.size() - std::string("直してください。").size()), "直してください。") << m;
    EXPECT_EQ(words.rfind("（JSONライブラリの説明: ", 0), 0u) << words;
    EXPECT_EQ(trace.substr(trace.find("\nValueError: ") + 1), "ValueError: " + m + words + "\n");
    EXPECT_EQ(m.find("last read"), std::string::npos) << m;
    EXPECT_EQ(m.find("\\x"), std::string::npos) << "the file's bytes are not repeated: " << m;
    EXPECT_LT(text::length(m + words), 300u) << m;
  }
}

}  // namespace
}  // namespace sorune
