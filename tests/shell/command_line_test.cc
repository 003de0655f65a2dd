// The five single-file commands on the command lines a hurried user types:
// no argument, --help, the output path forgotten or pointing at an input,
// and an input that cannot be read. They all answer the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/shell_line.h"

namespace sorune {
namespace {

// Both are bare pointers, so the strings must outlive the tests, as literals do.
struct Binary {
  const char* name;  // as the usage spells it
  const char* path;
};

const Binary kMiora{"miora", SORUNE_MIORA};
const Binary kParseVantoza{"parse_vantoza", SORUNE_PARSE_VANTOZA};
const Binary kParseShift{"parse_shift", SORUNE_PARSE_SHIFT};
const Binary kSoruneImport{"sorune_import", SORUNE_IMPORT_CMD};
const Binary kReportHtml{"report_html", SORUNE_REPORT_HTML};
// A command added here is covered by the tests for missing arguments and for help, which loop over
// this list. The other tables name their commands one by one and need cases of their own.
const std::vector<Binary> kAll = {kMiora, kParseVantoza, kParseShift, kSoruneImport, kReportHtml};

std::string source(const std::string& rel) { return files::join(SORUNE_SOURCE_DIR, rel); }

// The starting status of -1 is none of the exit codes expected here (0, 1 and 2), so an outcome
// that was never filled in cannot pass.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A folder holding one valid file of every input kind, in which the commands
// run (so relative paths are relative to it).
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy(source("resources/sample/予約一覧_サンプル.pdf"), "list.pdf");
    copy(source("resources/sample/勤務予定表_サンプル.pdf"), "shift.pdf");
    copy(source("tests/import/data/ハクモクレン予約帳_予約一覧.csv"), "list.csv");
    copy(source("resources/取り込み設定/ハクモクレン予約帳.json"), "config.json");
    copy(source("tests/browser/fixtures/records.json"), "list.json");
    copy(source("tests/browser/fixtures/detail.txt"), "detail.txt");
    // The header is that of a PDF, so a look at the first bytes alone would accept it; the failure
    // has to come from reading what follows.
    files::write_all(dir_.sub("broken.pdf"), "%PDF-1.4\ngarbage");
    files::write_all(dir_.sub("broken.json"), "{\"name\": ");
    files::write_all(dir_.sub("notes.txt"), "メモ\n");
    // Must exist for the path sub/../list.pdf to resolve on systems that look up each folder on
    // the way.
    std::filesystem::create_directories(files::to_path(dir_.sub("sub")));
  }

  // The tests work on copies, so a command that overwrites its input does not touch the source
  // tree.
  void copy(const std::string& from, const std::string& to) { files::write_all(dir_.sub(to), files::read_all(from)); }

  // Runs the command through the shell inside the test folder. Arguments are quoted, so spaces are
  // fine, but nothing within them is escaped: they must not contain a double quote. Both streams
  // go to files in the same folder that each run overwrites, so stdout.txt and stderr.txt are not
  // free for use as test inputs.
  Outcome run(const Binary& command, const std::vector<std::string>& args) {
    std::string line = "\"" + std::string(command.path) + "\"";
    for (const std::string& a : args) line += " \"" + a + "\"";
    line += " > \"" + dir_.sub("stdout.txt") + "\" 2> \"" + dir_.sub("stderr.txt") + "\"";
    Outcome o;
    o.status = test_util::run_shell(line, dir_.str());
    o.out = files::read_all(dir_.sub("stdout.txt"));
    o.err = files::read_all(dir_.sub("stderr.txt"));
    return o;
  }

  std::string bytes(const std::string& name) { return files::read_all(dir_.sub(name)); }

  static std::string trace(const Binary& command, const std::vector<std::string>& args) {
    std::string t = command.name;
    for (const std::string& a : args) t += " " + a;
    return t;
  }

  test_util::TempDir dir_;
  // Must stay below dir_: members are built in the order they are declared, and this initialiser
  // already calls dir_.sub().
  test_util::ScopedEnv home_{"SORUNE_HOME", dir_.sub("home")};
};

TEST_F(CommandLineTest, MissingArgumentsPrintTheUsageAndExit2) {
  struct Case {
    Binary command;
    std::vector<std::string> args;
  };
  // Besides the bare commands, these stop one argument short: sorune_import lacks its config,
  // report_html its output, and report_html --error the last of its three files.
  std::vector<Case> cases;
  for (const Binary& b : kAll) cases.push_back({b, {}});
  cases.push_back({kSoruneImport, {"list.csv"}});
  cases.push_back({kReportHtml, {"list.pdf"}});
  cases.push_back({kReportHtml, {"--error", "list.csv", "detail.txt"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.command, c.args));
    const Outcome o = run(c.command, c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(std::string("使い方: ") + c.command.name), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("引数が足りません"), std::string::npos) << o.err;
    // The usage goes to standard error here, so output redirected to a file does not get help text
    // in place of data.
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(CommandLineTest, UnknownOptionsAreNamedWithTheUsageAndExit2) {
  struct Case {
    Binary command;
    std::vector<std::string> args;
    std::string named;
  };
  // --ERROR shows that option names are case-sensitive, and --out=x.json that the message quotes
  // the argument whole, value included. The unknown option is found in first, middle and last
  // place.
  const std::vector<Case> cases = {
      {kReportHtml, {"--bogus"}, "--bogus"},
      {kReportHtml, {"list.pdf", "--ERROR", "out.html"}, "--ERROR"},
      {kMiora, {"list.pdf", "-v"}, "-v"},
      {kParseShift, {"--out=x.json", "shift.pdf"}, "--out=x.json"},
      {kSoruneImport, {"list.csv", "config.json", "--verbose"}, "--verbose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.command, c.args));
    const Outcome o = run(c.command, c.args);
    EXPECT_EQ(o.status, 2);
    // rfind with position 0 matches only at the very start, so the message has to open with the
    // command's name.
    EXPECT_EQ(o.err.rfind(std::string(c.command.name) + ": 「" + c.named + "」というオプションはありません。", 0), 0u)
        << o.err;
    EXPECT_NE(o.err.find(std::string("使い方: ") + c.command.name), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // out.html was the output in the --ERROR case. This check has to stay ahead of the run below,
  // which creates that file.
  EXPECT_FALSE(files::exists(dir_.sub("out.html")));
  // The option a command has still works.
  EXPECT_EQ(run(kReportHtml, {"--error", "list.csv", "detail.txt", "out.html"}).status, 0);
  EXPECT_TRUE(files::exists(dir_.sub("out.html")));
}

TEST_F(CommandLineTest, HelpPrintsTheUsageOnStandardOutputAndExits0) {
  for (const Binary& b : kAll) {
    // In the last form --help stands where the output path would, and it still wins over the
    // arguments before it.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"list.pdf", "--help"}}) {
      const std::string flag = args.back();
      SCOPED_TRACE(trace(b, args));
      const Outcome o = run(b, args);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.out.rfind(std::string("使い方: ") + b.name, 0), 0u) << o.out;
      EXPECT_EQ(o.err, "");
      // A command that took the flag for an output path would leave a file of that name behind.
      EXPECT_FALSE(files::exists(dir_.sub(flag))) << "taken for a file name";
    }
  }
}

// The output path naming an input by any spelling: refused before anything
// is read or written, and the input keeps its bytes.
TEST_F(CommandLineTest, OutputOverAnInputIsRefused) {
  struct Case {
    Binary command;
    std::vector<std::string> args;
    std::string input;  // the file named twice
    const char* label;  // how the message calls it
  };
  // sub/../list.pdf and ./shift.pdf differ as text from the input they name, so the paths have to
  // be resolved before comparing. A PDF given as output is also of the wrong kind, yet the message
  // expected is the one about the same file.
  std::vector<Case> cases = {
      {kParseVantoza, {"list.pdf", "list.pdf"}, "list.pdf", "予約一覧"},
      {kParseVantoza, {"list.pdf", dir_.sub("sub/../list.pdf")}, "list.pdf", "予約一覧"},
      {kReportHtml, {"list.pdf", "list.pdf"}, "list.pdf", "予約一覧"},
      {kReportHtml, {"list.pdf", "shift.pdf", "./shift.pdf"}, "shift.pdf", "シフト表"},
      {kReportHtml, {"list.json", "list.json"}, "list.json", "予約一覧"},
      {kReportHtml, {"--error", "list.csv", "detail.txt", "detail.txt"}, "detail.txt", "詳細ファイル"},
  };
#ifndef _WIN32
  // A link to the list under a name of the output's kind is still the list.
  std::filesystem::create_symlink("list.pdf", files::to_path(dir_.sub("link.json")));
  // The target is relative to the folder of the link, not to the folder the test runs in. Since
  // the name ends in .html, the check on the kind of file has no reason to refuse it.
  std::filesystem::create_symlink("list.pdf", files::to_path(dir_.sub("link.html")));
  cases.push_back({kParseVantoza, {"list.pdf", "link.json"}, "list.pdf", "予約一覧"});
  cases.push_back({kReportHtml, {"list.pdf", "link.html"}, "list.pdf", "予約一覧"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.command, c.args));
    // For the links this reads the list itself, because writing through a link would change its
    // target.
    const std::string before = bytes(c.input);
    const Outcome o = run(c.command, c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(std::string("は入力の") + c.label + "と同じファイルです"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("使い方: "), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(bytes(c.input), before);
  }
}

// An existing file that is not of the output's kind is usually an input
// named last because the output was forgotten: refused and kept. A file of
// the output's kind is replaced, as it always was.
TEST_F(CommandLineTest, OutputOverAFileOfAnotherKindIsRefused) {
  struct Case {
    Binary command;
    std::vector<std::string> args;
    std::string kept;
    const char* kind;
  };
  // The last argument is the output. With only two, report_html therefore takes shift.pdf for the
  // page to write, not for the schedule. None of these outputs is also an input, so the refusal
  // comes from the kind alone.
  const std::vector<Case> cases = {
      {kReportHtml, {"list.pdf", "shift.pdf"}, "shift.pdf", "HTML"},
      {kReportHtml, {"list.json", "list.csv"}, "list.csv", "HTML"},
      {kReportHtml, {"--error", "list.csv", "detail.txt", "notes.txt"}, "notes.txt", "HTML"},
      {kParseVantoza, {"list.pdf", "shift.pdf"}, "shift.pdf", "JSON"},
      {kParseVantoza, {"list.pdf", "notes.txt"}, "notes.txt", "JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.command, c.args));
    const std::string before = bytes(c.kept);
    const Outcome o = run(c.command, c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(std::string("には") + c.kind + "ではないファイルがすでにあります"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(bytes(c.kept), before);
  }

  // The content "old" is no HTML, so the file passes by its name and not by what it holds.
  files::write_all(dir_.sub("old.html"), "old");
  EXPECT_EQ(run(kReportHtml, {"list.json", "old.html"}).status, 0);
  // The page starts with a UTF-8 byte order mark ahead of the doctype; the JSON below starts
  // directly with its list.
  EXPECT_EQ(bytes("old.html").rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
  files::write_all(dir_.sub("old.json"), "old");
  EXPECT_EQ(run(kParseVantoza, {"list.pdf", "old.json"}).status, 0);
  EXPECT_EQ(bytes("old.json").rfind("[\n {", 0), 0u);
}

// A failure is one line on standard error that names the command, which
// input failed and its path, and ends with the failure's kind and message.
TEST_F(CommandLineTest, AFailingInputIsNamed) {
  struct Case {
    Binary command;
    std::vector<std::string> args;
    std::string named;  // "{label}の読み込み: {path}"
    const char* last;   // how the line ends
  };
  // Where the first input is good and the second is not, the line has to name the second. For
  // absent files the expected text stops at "FileError: ", leaving the wording after it open.
  const std::vector<Case> cases = {
      {kMiora, {"broken.pdf"}, "予約一覧の読み込み: broken.pdf", "ReadError: PDFとして読み取れません"},
      {kMiora, {"list.pdf", "broken.pdf"}, "シフト表の読み込み: broken.pdf", "ReadError: PDFとして読み取れません"},
      {kMiora, {"list.pdf", "missing.pdf"}, "シフト表の読み込み: missing.pdf", "FileError: "},
      {kParseVantoza, {"broken.pdf"}, "予約一覧の読み込み: broken.pdf", "ReadError: PDFとして読み取れません"},
      {kParseShift, {"broken.pdf"}, "シフト表の読み込み: broken.pdf", "ReadError: PDFとして読み取れません"},
      {kSoruneImport, {"list.csv", "broken.json"}, "取り込み設定の読み込み: broken.json",
       "ValueError: 取り込み設定「broken.json」を読み取れません: 1 行目 10 文字目に書き間違いがあります"},
      {kSoruneImport, {"missing.csv", "config.json"}, "予約一覧の読み込み: missing.csv", "FileError: "},
      {kReportHtml, {"list.pdf", "broken.pdf", "out.html"}, "シフト表の読み込み: broken.pdf",
       "ReadError: PDFとして読み取れません"},
      {kReportHtml, {"broken.json", "out.html"}, "予約一覧の読み込み: broken.json",
       "ValueError: 予約一覧のJSONを読み取れません: 1 行目 10 文字目に書き間違いがあります"},
      {kReportHtml, {"--error", "list.csv", "missing.txt", "out.html"}, "詳細ファイルの読み込み: missing.txt",
       "FileError: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.command, c.args));
    const Outcome o = run(c.command, c.args);
    // 1 stands for an input that failed; mistakes on the command line itself give 2.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.find("total:"), std::string::npos);
    // Has to come first and end the test: with empty text, size() - 1 below wraps round to npos,
    // which is also what find returns, and the check would pass.
    ASSERT_FALSE(o.err.empty());
    // The first line break is the last character, so there is exactly one line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(o.err.rfind(std::string(c.command.name) + ": " + c.named + " / ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(std::string(" / ") + c.last), std::string::npos) << o.err;
    // Even when the list was read before the second input failed, no page is left behind.
    EXPECT_FALSE(files::exists(dir_.sub("out.html")));
  }
}

}  // namespace
}  // namespace sorune
