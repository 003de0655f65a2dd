// The pure parts of the entry: which mode a command line runs, the notices
// byte for byte, the tail of a failure trace, the test-only timings.
#include "shell/run_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

using test_util::ScopedEnv;

// Compares what the entry's helper functions return with fixed expectations; no mode is started
// and no box is shown. A mode is chosen by rank and not by position: help comes before version,
// then the watcher, then setup, and anything unrecognized leaves the standard mode. The notices
// and last_chars depend on their arguments alone. watch_hooks_from_env reads environment
// variables, so its test sets or unsets them through ScopedEnv.
TEST(ChooseMode, OptionsMatchWholeInAnyCaseAndPosition) {
  struct Case {
    std::vector<std::string> args;
    RunMode want;
  };
  const std::vector<Case> cases = {
      {{}, RunMode::standard},
      {{"--watch"}, RunMode::watcher},
      {{"--WATCH"}, RunMode::watcher},
      {{"--Setup"}, RunMode::setup},
      {{"--setup", "--watch"}, RunMode::watcher},
      {{"--watch", "--setup"}, RunMode::watcher},
      {{"foo", "--SETUP", "bar"}, RunMode::setup},
      {{"--watchx"}, RunMode::standard},
      {{"--watch=1"}, RunMode::standard},
      {{" --watch"}, RunMode::standard},
      {{"-watch"}, RunMode::standard},
      {{"watch", "setup"}, RunMode::standard},
      {{"--setupx", "--watchx"}, RunMode::standard},
      // Full-width letters are other characters, not capitals.
      {{"--ｗａｔｃｈ"}, RunMode::standard},
      // A question about the program runs nothing else, wherever it stands.
      {{"--help"}, RunMode::help},
      {{"-h"}, RunMode::help},
      {{"-H"}, RunMode::help},
      {{"--watch", "--HELP"}, RunMode::help},
      {{"--version", "-h"}, RunMode::help},
      {{"--version"}, RunMode::version},
      {{"--setup", "--Version", "--watch"}, RunMode::version},
      {{"--helpme"}, RunMode::standard},
      {{"-help"}, RunMode::standard},
      {{"--versions"}, RunMode::standard},
      {{"-v"}, RunMode::standard},
  };
  for (const Case& c : cases) {
    // Brackets make the argument boundaries visible in a failure, for instance the leading blank
    // in [ --watch].
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(choose_mode(c.args), c.want) << shown;
  }
}

TEST(Usage, NamesTheVersionOfTheBuildAndEveryOption) {
  // The expected number comes from the build, so a new version needs no change here.
  EXPECT_EQ(version_text(), std::string("sorune ") + SORUNE_EXPECTED_VERSION);
  const std::string usage = usage_text();
  EXPECT_EQ(usage.rfind(version_text() + "\n", 0), 0u) << usage;
  EXPECT_NE(usage.back(), '\n');
  // The line break and two blanks tie each match to the start of an option line. Three blanks
  // after the first name keep it from matching a line such as sorune --watch.
  for (const char* option : {"\n  sorune   ", "\n  sorune --watch ", "\n  sorune --setup ", "\n  sorune --help ",
                             "\n  sorune --version "}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(Notices, ReadyNoticeListsWhatWasMade) {
  EXPECT_EQ(ready_notice({"医院設定.json", "取り込み設定フォルダ"}),
            "soruneの準備ができました！\n"
            "\n"
            "作成したもの:\n"
            "・医院設定.json\n"
            "・取り込み設定フォルダ\n"
            "\n"
            "予約一覧（CSVまたはPDF）を、デスクトップの\n"
            "「sorune_取込」フォルダに入れてください。\n"
            "数秒後に自動でチェックし、結果がブラウザで開きます。");
  // "！" is the full-width U+FF01, "・" U+30FB.
  EXPECT_EQ(ready_notice({}).rfind("soruneの準備ができました\xEF\xBC\x81\n\n作成したもの:\n\n", 0), 0u);
  // Written as bytes so that a similar-looking dot in the source cannot pass. The line break
  // before it shows that every item starts its own line.
  EXPECT_NE(ready_notice({"x"}).find("\n\xE3\x83\xBBx\n"), std::string::npos);
}

TEST(Notices, NoFileNoticeNamesTheDropFolder) {
  // The folder appears exactly as passed in, on a line of its own.
  EXPECT_EQ(no_file_notice("/home/花子/Desktop/sorune_取込"),
            "取り込みフォルダに予約一覧がありません。\n"
            "\n"
            "予約システムから書き出したCSVまたはPDFを、\n"
            "次のフォルダに入れてください:\n"
            "/home/花子/Desktop/sorune_取込\n"
            "\n"
            "（フォルダを開きます）");
}

TEST(Notices, FailureBoxShowsTheLast1500CharactersOfTheTrace) {
  // A trace below the limit is kept whole, with its final line break.
  EXPECT_EQ(failure_notice("ValueError: x\n"), "エラーが発生しました。\n\nValueError: x\n");
  // 1,600 characters of three bytes each: 1,500 of them remain, whole.
  std::string trace;
  // 100 times 前, then 1,500 times 後: keeping the last 1,500 characters must drop exactly the first
  // kind.
  for (int i = 0; i < 1600; ++i) trace += (i < 100 ? "前" : "後");
  std::string box = failure_notice(trace);
  std::string tail = box.substr(std::string("エラーが発生しました。\n\n").size());
  // 1,500 × 3 = 4,500 bytes. A limit counted in bytes would leave 500 characters.
  EXPECT_EQ(tail.size(), 1500u * 3);
  EXPECT_EQ(tail.find("前"), std::string::npos);
}

TEST(LastChars, CountsCodePointsNotBytes) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string want;
  };
  // A count above the length returns the whole text, and 0 returns nothing. In the last row both
  // letters are two bytes with the same first byte, so a cut in the middle of a character would
  // show.
  const std::vector<Case> cases = {
      {"", 5, ""},
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abcdef", 2, "ef"},
      {"abc", 0, ""},
      {"あいう", 2, "いう"},
      {"a🦷b", 2, "🦷b"},  // four bytes, one character
      {"line1\nline2\n", 3, "e2\n"},  // the cut may fall inside a line
      {"ÿé", 1, "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(last_chars(c.text, c.n), c.want) << c.text << " / " << c.n;
}

TEST(WatchHooksFromEnv, ProductionTimingsUnlessATestAsksOtherwise) {
  {
    // Unset on purpose, so values in the environment of whoever runs the tests cannot change the
    // defaults checked here.
    ScopedEnv poll("SORUNE_TEST_POLL_MS", std::nullopt);
    ScopedEnv settle("SORUNE_TEST_SETTLE_MS", std::nullopt);
    ScopedEnv port("SORUNE_TEST_GUARD_PORT", std::nullopt);
    WatchHooks hooks = watch_hooks_from_env();
    EXPECT_EQ(hooks.poll, std::chrono::seconds(5));
    EXPECT_EQ(hooks.settle, std::chrono::seconds(2));
    EXPECT_EQ(hooks.port, 53917);
    EXPECT_EQ(hooks.max_passes, 0);
  }
  {
    ScopedEnv poll("SORUNE_TEST_POLL_MS", "150");
    ScopedEnv settle("SORUNE_TEST_SETTLE_MS", "300");
    ScopedEnv port("SORUNE_TEST_GUARD_PORT", "40001");
    WatchHooks hooks = watch_hooks_from_env();
    EXPECT_EQ(hooks.poll, std::chrono::milliseconds(150));
    EXPECT_EQ(hooks.settle, std::chrono::milliseconds(300));
    EXPECT_EQ(hooks.port, 40001);
  }
  // A bad value is replaced by the default, not partly used: 12x does not become 12, 5.5 does not
  // become 5, and the last one is too large for 64 bits.
  for (const char* bad : {"", "0", "-5", "12x", "5.5", "99999999999999999999"}) {
    ScopedEnv poll("SORUNE_TEST_POLL_MS", bad);
    ScopedEnv port("SORUNE_TEST_GUARD_PORT", bad);
    EXPECT_EQ(watch_hooks_from_env().poll, std::chrono::seconds(5)) << bad;
    EXPECT_EQ(watch_hooks_from_env().port, 53917) << bad;
  }
  // A proper positive number, but above 65535, the highest port.
  ScopedEnv port("SORUNE_TEST_GUARD_PORT", "70000");
  EXPECT_EQ(watch_hooks_from_env().port, 53917);
}

}  // namespace
}  // namespace sorune
