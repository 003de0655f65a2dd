// Runs the built report_html command on small files, as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/report/html_probe.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/shell_line.h"

namespace sorune {
namespace {

using probe::has;

// Starts the built report_html in a shell on files written to a scratch folder, then judges each
// run by its exit status, the HTML page and the standard error text. SORUNE_HOME points into that
// folder, so settings, import configurations and the watcher's state are whatever a test has put
// under home/sorune. Nothing creates those folders in advance; a test makes them before writing
// there. Status 0 goes with a written page, 1 with input that could not be used, 2 with wrong
// arguments. Every run overwrites stderr.txt, so stderr_text() speaks of the latest run alone and
// is read before the next one.
class ReportHtmlCommandTest : public ::testing::Test {
 protected:
  // Runs the command with the arguments (already quoted); returns its exit status.
  int run(const std::string& args) {
    std::string cmd = std::string("\"") + SORUNE_REPORT_HTML + "\" " + args + " 2> \"" + dir_.sub("stderr.txt") + "\"";
    return test_util::run_shell(cmd);
  }
  std::string q(const std::string& name) { return "\"" + dir_.sub(name) + "\""; }
  std::string stderr_text() { return files::read_all(dir_.sub("stderr.txt")); }
  std::string config_dir() { return dir_.sub("home/sorune/取り込み設定"); }
  // The content is the same shipped configuration whatever the name, so a test can vary the file
  // name alone. The configuration folder must exist, and copy_file fails if the target is already
  // there.
  void add_shipped_config(const std::string& name = "ハクモクレン予約帳.json") {
    std::filesystem::copy_file(files::to_path(std::string(SORUNE_SOURCE_DIR) + "/resources/取り込み設定/ハクモクレン予約帳.json"),
                               files::to_path(config_dir() + "/" + name));
  }
  const std::string kNoRecords =
      "ReadError: 予約データを1件も読み取れませんでした。ファイルの種類（CSV/PDF）や、お使いのシステムの取り込み設定を確認してください。";

  // Declared before home_, whose initializer calls dir_.sub(); members are built in declaration
  // order, so swapping the two would use the folder before it exists.
  test_util::TempDir dir_;
  test_util::ScopedEnv home_{"SORUNE_HOME", dir_.sub("home")};  // default settings, nothing written to the real home
};

TEST_F(ReportHtmlCommandTest, WritesTheResultPageOfAJsonList) {
  files::write_all(dir_.sub("一覧.json"),
                   R"([{"予約日": "令和8.07.04", "開始": "9:00", "終了": "9:30", "氏名": "<山田>", "チェア": "DH1", "処置名": "SC"}])");
  // A schedule without a single day still counts as given: the page is expected to say あり.
  files::write_all(dir_.sub("勤務予定表.json"), R"({"month": "2026-07", "days": {}})");
  ASSERT_EQ(run(q("一覧.json") + " " + q("勤務予定表.json") + " " + q("out.html")), 0) << stderr_text();
  std::string page = files::read_all(dir_.sub("out.html"));
  // rfind with position 0 matches only at the very start, so this demands the byte-order mark
  // first and the doctype right behind it.
  EXPECT_EQ(page.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
  // 令和8 is 2026 (2018 + 8), and 4 July 2026 is a Saturday, hence 7/4（土）.
  EXPECT_TRUE(has(page, "<title>🦷 ミオラ 7/4（土）</title>"));
  EXPECT_TRUE(has(page, "📋 シフト表: あり"));
  EXPECT_TRUE(has(page, " ｜ 予約一覧: 一覧.json ｜ シフト表: 勤務予定表.json</div>"));
  EXPECT_TRUE(has(page, "&lt;山田&gt;"));  // the per-appointment check reports the missing staff
}

// Bookings on chairs the clinic's settings do not know are said on top of
// the page, with the two screens of the data folder linked from where the
// page lies.
TEST_F(ReportHtmlCommandTest, SaysWhenBookingsAreOnChairsTheSettingsDoNotKnow) {
  struct Case {
    const char* what;
    std::optional<std::string> settings;  // 医院設定.json; nullopt: the defaults
    bool notice;
  };
  const std::vector<Case> cases = {
      {"the defaults know no ユニットA", std::nullopt, true},
      {"the clinic's own chairs", R"({"chair_groups": [{"role": "DH", "chairs": ["ユニットA"]}]})", false},
  };
  // Both bookings lie on ユニットA, so the notice must count 2 of 2 under the defaults and vanish once
  // the settings list that chair.
  files::write_all(dir_.sub("一覧.json"),
                   R"([{"予約日": "令和8.07.06", "開始": "9:00", "終了": "9:30", "チェア": "ユニットA"},
                       {"予約日": "令和8.07.06", "開始": "10:00", "終了": "10:30", "チェア": "ユニットA"}])");
  const std::string data = dir_.sub("home/sorune");
  std::filesystem::create_directories(files::to_path(data));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case wrote, so that a case with nullopt really runs on the
    // defaults. On the first pass there is no file, which remove() accepts without an error.
    std::filesystem::remove(files::to_path(data + "/医院設定.json"));
    if (c.settings) files::write_all(data + "/医院設定.json", *c.settings);
    ASSERT_EQ(run(q("一覧.json") + " " + q("out.html")), 0) << stderr_text();
    const std::string page = files::read_all(dir_.sub("out.html"));
    EXPECT_EQ(has(page, "医院設定にないチェアの予約が 2 件あります（全 2 件中）"), c.notice);
    EXPECT_EQ(has(page, "・「ユニットA」 2 件"), c.notice);
    // The names are percent-encoded UTF-8, as they stand in a URL. The test puts neither screen
    // into the folder, so the links do not depend on the files being there.
    for (const char* screen : {"sorune%E8%A8%AD%E5%AE%9A%E7%94%BB%E9%9D%A2.html",
                               "%E5%8F%96%E3%82%8A%E8%BE%BC%E3%81%BF%E8%A8%AD%E5%AE%9A%E7%94%BB%E9%9D%A2.html"}) {
      // The scratch folder's path is plain ASCII, which a file: URL keeps.
      EXPECT_EQ(has(page, "<a href=\"file://" + data + "/" + screen + "\""), c.notice) << screen;
    }
  }
}

TEST_F(ReportHtmlCommandTest, WritesTheUnreadableFilePage) {
  files::write_all(dir_.sub("detail.txt"), "ReadError: <壊れた> ファイル\n");
  // The quotes keep the shell from taking & as an operator. The first argument is only a name to
  // show, with no such file behind it; the last is the folder printed on the page.
  ASSERT_EQ(run("--error \"a&b.csv\" " + q("detail.txt") + " " + q("err.html") + " " + q("エラー")), 0) << stderr_text();
  // Line ends are brought to LF first, because the <pre> check below spans several lines.
  std::string page = test_util::lf_lines(files::read_all(dir_.sub("err.html")));
  EXPECT_EQ(page.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(has(page, "<div class=\"f\">a&amp;b.csv</div>"));
  EXPECT_TRUE(has(page, "<pre>\nReadError: &lt;壊れた&gt; ファイル\n</pre>"));
  EXPECT_TRUE(has(page, "<div class=\"path\">" + dir_.sub("エラー") + "</div>"));
}

TEST_F(ReportHtmlCommandTest, ReadsCsvThroughTheDataFoldersConfiguration) {
  // The ready-made configuration, as setup copies it into the data folder.
  std::filesystem::create_directories(files::to_path(config_dir()));
  add_shipped_config();
  const std::string csv = std::string(SORUNE_SOURCE_DIR) + "/tests/import/data/ハクモクレン予約帳_予約一覧.csv";
  ASSERT_EQ(run("\"" + csv + "\" " + q("csv.html")), 0) << stderr_text();
  std::string page = files::read_all(dir_.sub("csv.html"));
  EXPECT_TRUE(has(page, "🗂️ 予約 5件")) << page.substr(0, 2000);
  EXPECT_TRUE(has(page, "予約一覧: ハクモクレン予約帳"));
  // The footer names the configuration read through, as the watcher's page does.
  EXPECT_TRUE(has(page, "<div class=\"config\">取り込み設定: ハクモクレン予約帳（ハクモクレン予約帳.json）</div>"));

  // With a second one that fits the header as well, the state's
  // import_config chooses, as in the watcher; another.json leaves every row
  // out by its status.
  files::write_all(config_dir() + "/another.json", R"({"name": "別のシステム", "encoding": "cp932",
      "columns": {"予約日": "予約日", "時間帯": "予約時間", "状態": "予約日"}, "skip_status": ["2026"]})");
  // No state file exists yet, so nothing names a configuration. The no-records message shows that
  // another.json was the one read through.
  EXPECT_EQ(run("\"" + csv + "\" " + q("csv2.html")), 1);
  EXPECT_TRUE(has(stderr_text(), kNoRecords));
  files::write_all(dir_.sub("home/sorune/.watch_state.json"), R"({"import_config": "ハクモクレン予約帳.json"})");
  // Same list and same two configurations as the failed run above; only the state file is new, so
  // the success is due to import_config.
  ASSERT_EQ(run("\"" + csv + "\" " + q("csv2.html")), 0) << stderr_text();
  EXPECT_TRUE(has(files::read_all(dir_.sub("csv2.html")), "予約一覧: ハクモクレン予約帳"));
  files::write_all(dir_.sub("home/sorune/.watch_state.json"), R"({"import_config": "another.json"})");
  EXPECT_EQ(run("\"" + csv + "\" " + q("csv3.html")), 1);
  // The line names the configuration, its file and the state file's import_config as the reason,
  // so a user can see why this one was taken.
  EXPECT_TRUE(has(stderr_text(), " / 取り込み設定: 別のシステム（another.json）（状態ファイルの import_config で指定） / " + kNoRecords))
      << stderr_text();

  EXPECT_EQ(run(q("list.txt") + " " + q("x.html")), 1);  // not there at all
  EXPECT_TRUE(has(stderr_text(), "予約一覧の読み込み: " + dir_.sub("list.txt")));
}

TEST_F(ReportHtmlCommandTest, AListWithoutAnyRecordIsAFailureNotACleanBook) {
  std::filesystem::create_directories(files::to_path(config_dir()));
  // Asks for a 日付 column, which the sample CSV lacks; the third case expects both missing headings
  // to be listed by name.
  files::write_all(config_dir() + "/other.json", R"({"encoding": "cp932", "columns": {"予約日": "日付", "開始": "開始"}})");
  struct Case {
    const char* what;
    std::string list;
    std::string message;  // the failure's last piece of the line
  };
  files::write_all(dir_.sub("empty.csv"), "");
  files::write_all(dir_.sub("empty.json"), "[]");
  // The order matters: the check after the loop takes the CSV as cases[2].
  const Case cases[] = {
      {"an empty CSV", dir_.sub("empty.csv"), "ReadError: ファイルが空っぽです（0 バイト）。"},
      {"a shift schedule given as the list", std::string(SORUNE_SOURCE_DIR) + "/resources/sample/勤務予定表_サンプル.pdf",
       kNoRecords},
      {"a CSV that another system's configuration does not fit",
       std::string(SORUNE_SOURCE_DIR) + "/tests/import/data/ハクモクレン予約帳_予約一覧.csv",
       " / 取り込み設定: other.json / ReadError: このファイルに合う取り込み設定がありません。ファイルの見出しの行に、"
       "どの取り込み設定の列もそろっていませんでした。 / ・other.json: \"日付\"、\"開始\" の列が見つかりません"},
      {"an empty JSON list", dir_.sub("empty.json"), kNoRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run("\"" + c.list + "\" " + q("out.html")), 1);
    EXPECT_TRUE(has(stderr_text(), "予約一覧の読み込み: " + c.list)) << stderr_text();
    EXPECT_TRUE(has(stderr_text(), c.message)) << stderr_text();
    // No run in this test succeeds, so out.html can never be a leftover from an earlier case.
    EXPECT_FALSE(files::exists(dir_.sub("out.html")));
  }

  // No configuration apart from samples: the pipeline's message.
  std::filesystem::remove(files::to_path(config_dir() + "/other.json"));
  // The content would fit this CSV, as ReadsCsvThroughTheDataFoldersConfiguration shows under the
  // ordinary name. Only the sample's file name can make the run fail.
  add_shipped_config("_見本.json");
  EXPECT_EQ(run("\"" + cases[2].list + "\" " + q("out.html")), 1);
  EXPECT_TRUE(has(stderr_text(), "ReadError: 取り込み設定が見つかりません。")) << stderr_text();
}

TEST_F(ReportHtmlCommandTest, FailuresAndWrongArguments) {
  files::write_all(dir_.sub("list.pdf"), "%PDF-1.4");
  EXPECT_EQ(run(q("list.pdf") + " " + q("out.html")), 1);
  EXPECT_TRUE(has(stderr_text(), "list.pdf"));
  EXPECT_FALSE(files::exists(dir_.sub("out.html")));

  // Well-formed JSON with a start time that is not in the 9:00 form, so the failure is a
  // ValueError about the value and not a ReadError about the file.
  files::write_all(dir_.sub("bad.json"), R"([{"予約日": "令和8.07.04", "開始": "9時", "終了": "9:30"}])");
  EXPECT_EQ(run(q("bad.json") + " " + q("out.html")), 1);
  EXPECT_TRUE(has(stderr_text(), "ValueError"));

  // Wrong arguments give status 2, which tells a caller apart from status 1 for a file that could
  // not be used.
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run("--error only-a-name"), 2);
}

TEST_F(ReportHtmlCommandTest, WritesTheListOfResultsFromItsData) {
  // The older result comes first in the data, so the page has to reorder them to pass the
  // newest-first check.
  files::write_all(dir_.sub("results.json"),
                   R"({"results": [{"page": "ミオラ結果_20260706_090000.html", "stamp": "20260706_090000",
                      "source": "<予約>.csv", "first_day": "令和8.07.06", "last_day": "令和8.07.13", "records": 9,
                      "findings": 4, "errors": 1},
                     {"page": "ミオラ結果_20260707_090000.html", "stamp": "20260707_090000", "source": "b.csv",
                      "first_day": "令和8.07.07", "last_day": "令和8.07.07", "records": 2, "findings": 0, "errors": 0}]})");
  ASSERT_EQ(run("--results " + q("results.json") + " " + q("list.html")), 0) << stderr_text();
  const std::string page = files::read_all(dir_.sub("list.html"));
  EXPECT_EQ(page.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
  EXPECT_LT(page.find("ミオラ結果_20260707_090000.html"), page.find("ミオラ結果_20260706_090000.html")) << "newest first";
  EXPECT_TRUE(has(page, "予約一覧: &lt;予約&gt;.csv（予約 9件）"));
  EXPECT_TRUE(has(page, "📅 7/6（月） 〜 7/13（月）"));

  // Cut off inside the array, so the data cannot be parsed and no page may appear.
  files::write_all(dir_.sub("broken.json"), "{\"results\": [");
  EXPECT_EQ(run("--results " + q("broken.json") + " " + q("list2.html")), 1);
  EXPECT_TRUE(has(stderr_text(), "結果の一覧のデータの読み込み: ")) << stderr_text();
  EXPECT_FALSE(files::exists(dir_.sub("list2.html")));
  EXPECT_EQ(run("--results " + q("results.json")), 2);
  // Naming the data file as the output as well is refused like a wrong argument, with status 2.
  EXPECT_EQ(run("--results " + q("results.json") + " " + q("results.json")), 2) << "never over its input";
}

}  // namespace
}  // namespace sorune
