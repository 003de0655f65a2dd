// Reading the 確認済み marks: the fixed form or nothing, with the reason
// said in plain words; never a stopped check.
#include "watcher/marks_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

// Pins what the marks reader gives back for good and bad input. parse_marks is fed literal text,
// while read_marks is fed a path at which each case first puts something. Both return a MarksRead,
// compared here as either marks with an empty problem or a problem sentence with no marks. The
// sentences are matched in full, so rewording one in the reader breaks a case here.
const std::string kKey = "0123456789abcdef";

TEST(ParseMarksTest, TheFixedFormReads) {
  const std::string text = R"({"version": 1, "marks": [)"
                           R"({"key": "0123456789abcdef", "day": "令和8.07.06", "reason": "意図した予約です", "at": "2026-07-05"},)"
                           R"({"key": "fedcba9876543210", "day": "令和8.07.07", "reason": "", "at": "2026-07-06", "by": "受付"}]})";
  const MarksRead r = parse_marks(text);
  EXPECT_EQ(r.problem, "");
  // The second mark's extra "by" is accepted and dropped, and its empty reason is valid.
  EXPECT_EQ(r.marks, (std::vector<Mark>{{kKey, "令和8.07.06", "意図した予約です", "2026-07-05"},
                                        {"fedcba9876543210", "令和8.07.07", "", "2026-07-06"}}));
  EXPECT_EQ(parse_marks("\xEF\xBB\xBF" + text), r) << "a byte-order mark an editor put in front";
  EXPECT_EQ(parse_marks(R"({"version": 1, "marks": []})"), MarksRead{});
}

TEST(ParseMarksTest, AnythingElseGivesAReasonAndNoMarks) {
  auto one = [](const std::string& mark) { return R"({"version": 1, "marks": [)" + mark + "]}"; };
  const std::string good = R"({"key": "0123456789abcdef", "day": "令和8.07.06", "reason": "", "at": "2026-07-05"})";
  // The spoiled copy follows an intact mark, so the message must count to 2件目, and the intact mark
  // must be thrown away with it. `from` has to occur in `good`: otherwise find gives npos and
  // replace throws.
  auto bad = [&](const std::string& from, const std::string& to) {
    std::string m = good;
    m.replace(m.find(from), from.size(), to);
    return one(good + ", " + m);
  };
  // Upper-case hex, a letter past f and 15 digits all break the key rule. A version given as the
  // text "1" is not the number 1, and a null reason reads the same as a missing one.
  const std::pair<std::string, std::string> cases[] = {
      {"not JSON", "中身が壊れています（JSONとして読めません）"},
      {"{\"version\": 1, \"marks\": [", "中身が壊れています（JSONとして読めません）"},
      {"[]", "soruneの確認済みの記録ではありません（形が違います）"},
      {R"({"marks": []})", "soruneの確認済みの記録ではないか、このsoruneでは読めない版です（version が 1 ではありません）"},
      {R"({"version": 2, "marks": []})", "soruneの確認済みの記録ではないか、このsoruneでは読めない版です（version が 1 ではありません）"},
      {R"({"version": "1", "marks": []})", "soruneの確認済みの記録ではないか、このsoruneでは読めない版です（version が 1 ではありません）"},
      {R"({"version": 1})", "「marks」が一覧になっていません"},
      {R"({"version": 1, "marks": {"a": 1}})", "「marks」が一覧になっていません"},
      {one("\"x\""), "1件目の印が読めません（印の形になっていません）"},
      {bad("0123456789abcdef", "0123456789ABCDEF"), "2件目の印が読めません（「key」が16けたの英数字ではありません）"},
      {bad("0123456789abcdef", "0123456789abcdeg"), "2件目の印が読めません（「key」が16けたの英数字ではありません）"},
      {bad("0123456789abcdef", "0123456789abcde"), "2件目の印が読めません（「key」が16けたの英数字ではありません）"},
      {bad("\"day\": \"令和8.07.06\", ", ""), "2件目の印が読めません（「day」がありません）"},
      {bad("\"reason\": \"\"", "\"reason\": null"), "2件目の印が読めません（「reason」がありません）"},
      {bad("2026-07-05", "7/5"), "2件目の印が読めません（「at」が日付（YYYY-MM-DD）ではありません）"},
  };
  for (const auto& [text, problem] : cases) {
    const MarksRead r = parse_marks(text);
    EXPECT_EQ(r.problem, problem) << text;
    EXPECT_TRUE(r.marks.empty()) << text;
  }
}

class ReadMarksTest : public ::testing::Test {
 protected:
  test_util::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string path_ = dir_.sub(std::string(MARKS_FILE_NAME));
};

TEST_F(ReadMarksTest, NoFileIsNoMarksAndNoProblem) { EXPECT_EQ(read_marks(path_), MarksRead{}); }

TEST_F(ReadMarksTest, WhatStandsInItsPlace) {
  const std::string good = R"({"version": 1, "marks": [{"key": "0123456789abcdef", "day": "d", "reason": "", "at": "2026-07-05"}]})";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string problem;
    std::size_t marks;
  };
  // Spaces after the JSON leave it valid, so only the size differs: padding by MARKS_MAX_BYTES -
  // good.size() lands exactly on the bound and still reads, while padding by the full
  // MARKS_MAX_BYTES overshoots by good.size().
  const Case cases[] = {
      {"the file", [&](const std::string& p) { files::write_all(p, good); }, "", 1},
      {"a folder", [](const std::string& p) { fs::create_directories(files::to_path(p)); },
       "ふつうのファイルではありません（同じ名前のフォルダなどが置かれています）", 0},
      {"a file over the size bound",
       [&](const std::string& p) { files::write_all(p, good + std::string(MARKS_MAX_BYTES, ' ')); },
       "大きすぎます（1MBまでしか読みません）", 0},
      {"a file of exactly the size bound",
       [&](const std::string& p) { files::write_all(p, good + std::string(MARKS_MAX_BYTES - good.size(), ' ')); }, "",
       1},
      {"a broken file", [](const std::string& p) { files::write_all(p, "{"); },
       "中身が壊れています（JSONとして読めません）", 0},
  };
  for (const Case& c : cases) {
    // Every case uses the same path, and a file or folder left by the one before would get in the
    // way of the next; remove_all clears either kind.
    fs::remove_all(files::to_path(path_));
    c.make(path_);
    const MarksRead r = read_marks(path_);
    EXPECT_EQ(r.problem, c.problem) << c.what;
    EXPECT_EQ(r.marks.size(), c.marks) << c.what;
  }
}

}  // namespace
}  // namespace sorune
