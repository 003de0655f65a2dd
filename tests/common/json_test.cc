#include "common/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"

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
      {R"({"a": 1,})", "JSON", "JSONを読み取れません: 1 行目 9 文字目に書き間違いがあります（JSONライブラリの説明: "},
      {"{\n  \"名前\": ほげ\n}", "予約一覧のJSON",
       "予約一覧のJSONを読み取れません: 2 行目 9 文字目に書き間違いがあります（JSONライブラリの説明: "},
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
      EXPECT_EQ(m.find("json.exception"), std::string::npos) << m;
      EXPECT_EQ(m.find("at line"), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
  }
  EXPECT_EQ(json::parse(R"({"名前": "ほげ"})")["名前"], "ほげ");
}

}  // namespace
}  // namespace sorune
