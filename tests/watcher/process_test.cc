// Processing one file end to end in a scratch home: which configuration is
// used, how a file is read, where it moves, what is logged, written and
// opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "import/load_records.h"
#include "platform/file_identity.h"
#include "report/page_helpers.h"
#include "report/results_page.h"
#include "watcher/filing.h"
#include "watcher/process.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "tests/report/html_probe.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using probe::has;
using test_util::local_time;
using test_util::split_lines;

const auto kAt = local_time(2026, 7, 6, 9, 15, 30);
const std::string kStamp = "20260706_091530";

const char* kCsv = "tests/import/data/ハクモクレン予約帳_予約一覧.csv";
const char* kXlsx = "tests/import/data/予約一覧.xlsx";
const char* kListPdf = "resources/sample/予約一覧_サンプル.pdf";
const char* kShiftPdf = "resources/sample/勤務予定表_サンプル.pdf";

// The configuration of the workbook fixture: no name, UTF-8.
const char* kXlsxConfig = R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了",
    "患者No": "患者ID", "氏名": "名前", "チェア": "チェア", "処置名": "内容"}})";

// ---- How one file ends.

struct ProcessCase {
  std::string label;
  std::vector<std::string> configs;  // "shipped", "xlsx" or "sample" (a "_" file only)
  std::string source;                // file of the source tree, or "" for `bytes`
  std::string bytes;
  std::string name;                  // its name in the drop folder
  bool ok;
  int count;             // ok: records on the page and in the log line
  // ok: the source name on the page; else the trace's last lines (each
  // line a beginning)
  std::string expected;
  std::string config = "";  // ok: the configuration the page names, "" for none
};

class ProcessCaseTest : public test_util::WatchFixture, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ProcessCaseTest, EndsInItsFolderWithItsPageOpened) {
  const ProcessCase& c = GetParam();
  for (const std::string& config : c.configs) {
    if (config == "shipped") add_shipped_config();
    if (config == "xlsx") add_config("予約一覧ブック.json", kXlsxConfig);
    if (config == "sample") add_config("_サンプル.json", R"({"name": "見本", "columns": {"予約日": "予約日"}})");
  }
  ensure_inbox();
  const std::string path = c.source.empty() ? drop_text(c.name, c.bytes) : drop(c.source, c.name);
  const std::string original = files::read_all(path);

  test_util::process_at(path, kAt);

  const std::string page = files::join(data(), std::string(c.ok ? "ミオラ結果_" : "読み取れませんでした_") + kStamp + ".html");
  const std::string moved = files::join((c.ok ? P().DONE_DIR : P().ERROR_DIR), kStamp + "_" + c.name);
  EXPECT_FALSE(exists(path));
  ASSERT_TRUE(exists(moved));
  EXPECT_EQ(files::read_all(moved), original);
  EXPECT_EQ(opened(1), std::vector<std::string>{page});

  const std::string raw = files::read_all(page);
  EXPECT_EQ(raw.rfind("\xEF\xBB\xBF", 0), 0u);
  // Windows ends every line with CR LF, elsewhere a lone LF.
  EXPECT_EQ(raw.find('\r') != std::string::npos, IS_WIN);
  const std::string html = test_util::lf_lines(raw);
  std::vector<std::string> lines = split_lines(log_text());
  if (c.ok) {
    ASSERT_EQ(lines.size(), 1u) << log_text();
    EXPECT_EQ(lines[0].substr(20), "実行完了: " + c.name + "（" + std::to_string(c.count) + "件）→ ミオラ結果_" + kStamp + ".html");
    EXPECT_TRUE(has(html, "🗂️ 予約 " + std::to_string(c.count) + "件"));
    EXPECT_TRUE(has(html, "（自動実行）"));
    EXPECT_TRUE(has(html, " ｜ 予約一覧: " + c.expected + " ｜ シフト表: なし</div>"));
    EXPECT_EQ(probe::inner_all(html, "<div class=\"config\">"),
              c.config.empty() ? std::vector<std::string>{} : std::vector<std::string>{"取り込み設定: " + c.config});
    EXPECT_FALSE(exists(P().ERROR_DIR));
  } else {
    const std::vector<std::string> last = split_lines(c.expected);
    ASSERT_GE(lines.size(), 3 + last.size()) << log_text();
    EXPECT_EQ(lines[0].substr(20), "実行エラー: " + path);
    EXPECT_EQ(lines[1], FAILURE_TRACE_HEADING);
    for (std::size_t i = 0; i < last.size(); ++i) {
      const std::string& got = lines[lines.size() - 1 - last.size() + i];
      EXPECT_EQ(got.substr(0, last[i].size()), last[i]) << log_text();
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(has(html, esc(c.expected.substr(c.expected.find(": ") + 2)))) << "the page's detail block";
    EXPECT_TRUE(has(html, "<div class=\"path\">" + P().ERROR_DIR + "</div>"));
    EXPECT_EQ(names_in(P().DONE_DIR), std::vector<std::string>{});
  }
  // A checked list is also kept in the check history (with its lock file),
  // and the page is listed, whether it tells of a result or of a file that
  // gave none.
  const std::string listed = files::read_all(files::join(data(), std::string(RESULTS_INDEX_PAGE)));
  EXPECT_TRUE(has(listed, "<a href=\"" + files::file_name(page) + "\">")) << listed;
  EXPECT_EQ(has(listed, "⚠️ 読み取れませんでした"), !c.ok);
  EXPECT_EQ(names_in(data()).size(), (c.configs.empty() ? 6u : 7u) + (c.ok ? 2u : 0u))
      << "one page, the log, the checks' lock, the configuration folder, the list of results with its data and "
         "lock, the history";
  EXPECT_EQ(exists(files::join(data(), ".check_history.json")), c.ok);
}

const std::string kNoRecords = "ReadError: " + std::string(NO_RECORDS_MESSAGE);
const std::string kNoConfig = "ReadError: " + std::string(NO_CONFIG_MESSAGE);
const std::string kEmpty = "ReadError: " + std::string(EMPTY_FILE_MESSAGE);
const std::string kNoFit = "ReadError: " + std::string(NO_FITTING_CONFIG_MESSAGE);
// A list that gave nothing while its configuration names columns it lacks.
const std::string kShippedMisses = kNoFit +
    "\n・ハクモクレン予約帳（ハクモクレン予約帳.json）: \"予約日\"、\"予約時間\"、\"予約区分\"、\"患者番号\"、\"患者氏名\" "
    "ほか9つの列が見つかりません";
const std::string kWorkbookMisses =
    kNoFit + "\n・予約一覧ブック.json: \"日付\"、\"開始\"、\"終了\"、\"患者ID\"、\"名前\" ほか2つの列が見つかりません";

INSTANTIATE_TEST_SUITE_P(
    Files, ProcessCaseTest,
    ::testing::Values(
        ProcessCase{"csv_through_the_shipped_configuration", {"shipped", "sample"}, kCsv, "", "予約一覧.csv", true, 5,
                    "ハクモクレン予約帳", "ハクモクレン予約帳（ハクモクレン予約帳.json）"},
        ProcessCase{"xlsx_through_a_configuration_without_name", {"xlsx"}, kXlsx, "", "予約一覧.xlsx", true, 2, "予約一覧.xlsx",
                    "予約一覧ブック.json"},
        ProcessCase{"xlsm_is_a_workbook_too", {"xlsx"}, kXlsx, "", "予約.XLSM", true, 2, "予約.XLSM", "予約一覧ブック.json"},
        ProcessCase{"appointment_list_pdf", {}, kListPdf, "", "予約一覧_サンプル.pdf", true, 562, "予約一覧_サンプル.pdf"},
        ProcessCase{"empty_csv", {"shipped"}, "", "", "空.csv", false, 0, kEmpty},
        ProcessCase{"csv_with_a_header_only", {"shipped"}, "", "Date,Start\n", "見出しだけ.csv", false, 0, kShippedMisses},
        ProcessCase{"shift_schedule_dropped_as_a_list", {}, kShiftPdf, "", "勤務予定表_サンプル.pdf", false, 0, kNoRecords},
        ProcessCase{"csv_of_another_system", {"xlsx"}, "", "Date,Start,End,Name\r\n2026/07/06,9:00,9:30,Yamada\r\n",
                    "other.csv", false, 0, kWorkbookMisses},
        ProcessCase{"csv_with_only_sample_configurations", {"sample"}, kCsv, "", "予約一覧.csv", false, 0, kNoConfig},
        ProcessCase{"csv_without_any_configuration", {}, kCsv, "", "予約一覧.csv", false, 0, kNoConfig},
        ProcessCase{"damaged_pdf", {}, "", "%PDF-1.4 truncated", "壊れた.pdf", false, 0, "ReadError: PDFとして読み取れません"},
        ProcessCase{"other_extension_read_as_pdf", {"shipped"}, kCsv, "", "予約一覧.txt", false, 0,
                    "ReadError: PDFとして読み取れません"}),
    [](const ::testing::TestParamInfo<ProcessCase>& info) { return info.param.label; });

class ProcessFailureTextTest : public test_util::WatchFixture {};

// A broken configuration and a file name of stray bytes (any bytes make a
// name on Linux): the log and the unreadable-file page stay valid UTF-8,
// show the stray byte as \xFF, and the page's detail ends with the
// configuration's Japanese message. The file itself moves under its own name.
TEST_F(ProcessFailureTextTest, StrayBytesNeverReachTheLogOrThePage) {
  if (IS_WIN) GTEST_SKIP() << "Windows file names are UTF-16 and cannot hold a stray byte";
  add_config("壊れた.json", "{\"name\": \"\xFF\"}");
  ensure_inbox();
  const std::string path = drop_text("予約\xFF.csv", "予約日,開始\n");

  test_util::process_at(path, kAt);

  const std::string log = log_text();
  const std::string html = files::read_all(files::join(data(), "読み取れませんでした_" + kStamp + ".html"));
  EXPECT_TRUE(safe_text::is_valid_utf8(log)) << safe_text::quote(log, 0);
  EXPECT_TRUE(safe_text::is_valid_utf8(html));
  EXPECT_NE(log.find("実行エラー: " + files::join(P().INBOX, "予約\\xFF.csv\n")), std::string::npos) << log;
  EXPECT_TRUE(has(html, "<div class=\"f\">予約\\xFF.csv</div>"));
  const std::string message = "ValueError: 取り込み設定「壊れた.json」を読み取れません: 1 行目 11 文字目に書き間違いがあります（UTF-8";
  EXPECT_NE(log.find("\n" + message), std::string::npos) << log;
  EXPECT_TRUE(has(html, "\n" + message));
  EXPECT_TRUE(exists(files::join(P().ERROR_DIR, kStamp + "_予約\xFF.csv")));
}

// ---- The import configuration and reading by extension.

class ConfigChoiceTest : public test_util::WatchFixture {};

// The clinic's choice is the state's import_config, read afresh for every
// file: a damaged state or a value that is no text chooses nothing, and the
// header decides (here neither configuration fits, so the first is used).
TEST_F(ConfigChoiceTest, TheStatesImportConfigIsTheClinicsChoice) {
  struct Case {
    const char* what;
    std::optional<std::string> state;  // the state file's text
    std::string want;                  // the configuration the page names
  };
  const std::vector<Case> cases = {
      {"no state file", std::nullopt, "a.json"},
      {"the state names the second", R"({"import_config": "b.json"})", "b.json"},
      {"other letter case", R"({"import_config": "B.json"})", "a.json"},
      {"not a text", R"({"import_config": 2})", "a.json"},
      // Damaged, and set aside: what could be read of it still counts.
      {"a state saved with a byte-order mark", "\xEF\xBB\xBF{\"import_config\": \"b.json\"}", "b.json"},
      {"not JSON", "{\"import_config\": ", "a.json"},
  };
  const std::string columns = R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "チェア": "ユニット"}})";
  add_config("a.json", columns);
  add_config("b.json", columns);
  ensure_inbox();
  int minute = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(files::to_path(P().STATE_FILE));
    if (c.state) files::write_all(P().STATE_FILE, *c.state);
    const auto at = local_time(2026, 7, 6, 10, minute++, 0);
    const ProcessResult result = test_util::process_at(drop_text("予約.csv", "日付,開始,終了\n2026/07/06,9:00,9:30\n"), at);
    ASSERT_TRUE(result.page);
    EXPECT_TRUE(has(files::read_all(*result.page), "<div class=\"config\">取り込み設定: " + c.want + "</div>")) << log_text();
  }
}

// No configuration fits and nothing was read: the page says what each
// configuration missed, first of all, and links the configuration screen;
// the trace, still folded, names the configuration used and why.
TEST_F(ConfigChoiceTest, TheUnreadablePageListsWhatEachConfigurationMissed) {
  add_config("ハクモクレン予約帳.json", R"({"name": "ハクモクレン予約帳", "columns": {"予約日": "予約日", "時間帯": "予約時間"}})");
  add_config("ワカバ予約.json", R"({"name": "ワカバ予約", "columns": {"予約日": "予約日", "開始": "開始時刻", "氏名": "<氏名>"}})");
  add_config("壊れた.json", "{\"columns\": ");
  add_config("_見本.json", R"({"columns": {"開始": "開始"}})");
  ensure_inbox();
  const std::string path = drop_text("予約.csv", "日付,開始\n2026/07/06,9:00\n");

  test_util::process_at(path, kAt);

  const std::string html = test_util::lf_lines(files::read_all(files::join(data(), "読み取れませんでした_" + kStamp + ".html")));
  const std::vector<std::string> tried = {
      "ハクモクレン予約帳（ハクモクレン予約帳.json）: \"予約日\"、\"予約時間\" の列が見つかりません",
      "ワカバ予約（ワカバ予約.json）: \"予約日\"、\"開始時刻\"、\"<氏名>\" の列が見つかりません",
  };
  // One card per configuration, the file's header beside what it looks for.
  const std::vector<std::string> cards = probe::inner_all(html, "<div class=\"card fit\">");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(probe::inner(cards[0], "<b>"), "ハクモクレン予約帳（ハクモクレン予約帳.json）");
  EXPECT_EQ(probe::inner(cards[1], "<b>"), "ワカバ予約（ワカバ予約.json）");
  for (const std::string& card : cards) {
    EXPECT_EQ(probe::inner_all(probe::inner(card, "<div class=\"cells\">"), "<span class=\"cell\">"),
              (std::vector<std::string>{"日付", "開始"}));
  }
  EXPECT_EQ(probe::inner_all(cards[1], "<span class=\"cell miss\">"),
            (std::vector<std::string>{"✗ 予約日", "✗ 開始時刻", "✗ &lt;氏名&gt;"}));
  EXPECT_TRUE(has(cards[2], "この設定は使えません: 取り込み設定「壊れた.json」を読み取れません: ")) << cards[2];
  EXPECT_FALSE(has(cards[2], "JSONライブラリ")) << "the library's words stay in the trace";
  EXPECT_EQ(probe::inner_all(html, "<h2>")[0], "このファイルに合う取り込み設定がありません");
  EXPECT_TRUE(has(html, "<a href=\"取り込み設定画面.html\">取り込み設定画面</a>"));
  EXPECT_FALSE(has(html, "よくある原因"));
  EXPECT_TRUE(has(html, "<details class=\"tech\"><summary>"));

  const std::string log = log_text();
  const std::string context = "  取り込み設定: ハクモクレン予約帳（ハクモクレン予約帳.json）（見出しの列がそろう設定がないため、";
  EXPECT_TRUE(has(log, "\n" + context)) << log;
  EXPECT_TRUE(has(log, "\n" + kNoFit + "\n・" + tried[0] + "\n・" + tried[1] + "\n・壊れた.json: ")) << log;
  EXPECT_TRUE(has(log, "（JSONライブラリの説明: ")) << log;
  EXPECT_TRUE(has(html, esc(tried[1]) + "\n・壊れた.json")) << "the folded trace holds the lines too";
  EXPECT_TRUE(exists(files::join(P().ERROR_DIR, kStamp + "_予約.csv")));
}

// A spreadsheet that failed for another reason links the screen too; a PDF
// does not.
TEST_F(ConfigChoiceTest, OnlyASpreadsheetsPageLinksTheConfigurationScreen) {
  add_shipped_config();
  ensure_inbox();
  test_util::process_at(drop_text("空.csv", ""), kAt);
  std::string html = files::read_all(files::join(data(), "読み取れませんでした_" + kStamp + ".html"));
  EXPECT_TRUE(has(html, "<a href=\"取り込み設定画面.html\">")) << html;
  EXPECT_FALSE(has(html, "このファイルに合う取り込み設定がありません"));

  const auto later = local_time(2026, 7, 6, 9, 20, 0);
  test_util::process_at(drop_text("壊れた.pdf", "%PDF-1.4 truncated"), later);
  html = files::read_all(files::join(data(), "読み取れませんでした_20260706_092000.html"));
  EXPECT_FALSE(has(html, "取り込み設定画面"));
}

// The choice goes into the log before the run's own line.
TEST_F(ConfigChoiceTest, TheLogNamesTheChoiceWhenThereWasOne) {
  add_config("a.json", R"({"name": "別のシステム", "columns": {"予約日": "予約番号"}})");
  add_shipped_config();
  ensure_inbox();
  test_util::process_at(drop(kCsv, "予約一覧.csv"), kAt);
  const std::vector<std::string> lines = split_lines(log_text());
  ASSERT_EQ(lines.size(), 2u) << log_text();
  EXPECT_EQ(lines[0].substr(20),
            "取り込み設定の選択: 予約一覧.csv → ハクモクレン予約帳（ハクモクレン予約帳.json）（見出しの列がそろうのはこの設定だけ）");
  EXPECT_EQ(lines[1].substr(20), "実行完了: 予約一覧.csv（5件）→ ミオラ結果_" + kStamp + ".html");
  const std::string html = files::read_all(files::join(data(), "ミオラ結果_" + kStamp + ".html"));
  EXPECT_TRUE(has(html, "<div class=\"config\">取り込み設定: ハクモクレン予約帳（ハクモクレン予約帳.json）</div></footer>"));
}

// ---- The shift schedule on the desktop.

class ShiftLookupTest : public test_util::WatchFixture {};

TEST_F(ShiftLookupTest, TheNewestScheduleIsReadAndAFailingOneOnlyLogged) {
  add_shipped_config();
  ensure_inbox();
  auto aged = [&](const std::string& path, int age) {
    fs::last_write_time(files::to_path(path), fs::file_time_type::clock::now() - std::chrono::seconds(age));
  };
  const std::string good = copy_into(test_util::source_file(kShiftPdf), desktop(), "7月_勤務予定表.pdf");
  const std::string broken = files::join(desktop(), "7月_勤務予定表_修正版.pdf");
  files::write_all(broken, "%PDF-1.4 broken");

  // The broken one is newer: it is the one read; the run goes on without a
  // schedule but names the file.
  aged(good, 600);
  aged(broken, 60);
  test_util::process_at(drop(kCsv, "予約一覧.csv"), kAt);
  std::vector<std::string> lines = split_lines(log_text());
  ASSERT_GE(lines.size(), 5u) << log_text();
  EXPECT_EQ(lines[0].substr(20), "シフト表の読み込み失敗: " + broken);
  EXPECT_EQ(lines[1], FAILURE_TRACE_HEADING);
  std::size_t done = 2;
  while (done < lines.size() && !has(lines[done], "実行完了: ")) ++done;
  ASSERT_LT(done, lines.size());
  EXPECT_EQ(lines[done - 1], "") << "the trace ends with its own line end";
  std::string page = files::read_all(files::join(data(), "ミオラ結果_" + kStamp + ".html"));
  EXPECT_TRUE(has(page, "📋 シフト表: なし"));
  EXPECT_TRUE(has(page, " ｜ シフト表: 7月_勤務予定表_修正版.pdf</div>"));

  // Now the good one is newer.
  aged(broken, 600);
  aged(good, 60);
  const auto later = local_time(2026, 7, 6, 9, 20, 0);
  test_util::process_at(drop(kCsv, "予約一覧.csv"), later);
  page = files::read_all(files::join(data(), "ミオラ結果_20260706_092000.html"));
  EXPECT_TRUE(has(page, "📋 シフト表: あり"));
  EXPECT_TRUE(has(page, " ｜ シフト表: 7月_勤務予定表.pdf</div>"));
  EXPECT_EQ(opened(2).size(), 2u);
}

TEST_F(ShiftLookupTest, ASchedulePdfInTheDropFolderIsNoSchedule) {
  add_shipped_config();
  ensure_inbox();
  drop(kShiftPdf, "7月_勤務予定表.pdf");
  test_util::process_at(drop(kCsv, "予約一覧.csv"), kAt);
  EXPECT_TRUE(has(files::read_all(files::join(data(), "ミオラ結果_" + kStamp + ".html")), "📋 シフト表: なし"));
}

// ---- Failures of the run and of its failure branch.

class ProcessFailureTest : public test_util::WatchFixture {};

TEST_F(ProcessFailureTest, AResultPageThatCannotBeWrittenEndsInTheErrorFolder) {
  add_shipped_config();
  ensure_inbox();
  const std::string path = drop(kCsv, "予約一覧.csv");
  // A folder (with a file in it) where the page's temporary file goes.
  const std::string page_temp = files::temp_path(files::join(data(), "ミオラ結果_" + kStamp + ".html"));
  fs::create_directories(files::to_path(page_temp + "/x"));
  test_util::process_at(path, kAt);

  std::vector<std::string> lines = split_lines(log_text());
  ASSERT_GE(lines.size(), 2u);
  // The success line waits for its page: none names a page never written.
  EXPECT_EQ(lines[0].substr(20), "実行エラー: " + path);
  EXPECT_TRUE(has(lines[lines.size() - 2], "FileError: "));
  EXPECT_TRUE(exists(files::join(P().ERROR_DIR, kStamp + "_予約一覧.csv")));
  EXPECT_EQ(opened(1), std::vector<std::string>{files::join(data(), "読み取れませんでした_" + kStamp + ".html")});
  EXPECT_FALSE(exists(files::join(data(), "ミオラ結果_" + kStamp + ".html"))) << "no empty page left behind";
}

TEST_F(ProcessFailureTest, AFailureInTheFailureBranchReachesTheCallerAndTheFileStays) {
  ensure_inbox();
  const std::string path = drop_text("空.csv", "");
  const std::string page_temp = files::temp_path(files::join(data(), "読み取れませんでした_" + kStamp + ".html"));
  fs::create_directories(files::to_path(page_temp + "/x"));
  EXPECT_THROW(test_util::process_at(path, kAt), FileError);
  EXPECT_TRUE(exists(path)) << "back in the drop folder";
  EXPECT_FALSE(exists(P().ERROR_DIR));
  EXPECT_FALSE(exists(P().WORK_DIR));
  EXPECT_TRUE(has(log_text(), " 実行エラー: " + path + "\n"));
  EXPECT_EQ(opened_before_marker(), std::vector<std::string>{});
}

// Whatever keeps the file from its folder, the file is back in the drop
// folder, remembered by name, size and time; the log says why once and the
// page tells the staff, without claiming a move.
TEST_F(ProcessFailureTest, AFileThatCannotBeMovedGoesBackAndIsRemembered) {
  struct Case {
    const char* what;
    bool ok;  // a readable list (else an unreadable one, for エラー)
    std::string folder;
    std::string cause;
  };
  const Case cases[] = {
      {"済み is a file", true, "済み", "フォルダではなくファイルになっています"},
      {"エラー is a file", false, "エラー", "フォルダではなくファイルになっています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(files::to_path(home()));
    fs::create_directories(files::to_path(desktop()));
    add_shipped_config();
    ensure_inbox();
    const std::string path = c.ok ? drop(kCsv, "予約一覧.csv") : drop_text("予約一覧.csv", "壊れた中身\n");
    const std::string blocked = c.ok ? P().DONE_DIR : P().ERROR_DIR;
    fs::remove_all(files::to_path(blocked));
    files::write_all(blocked, "not a folder");

    ProcessResult r = test_util::process_at(path, kAt);
    EXPECT_FALSE(r.moved);
    EXPECT_TRUE(exists(path));
    EXPECT_FALSE(exists(P().WORK_DIR));
    const std::string log = log_text();
    EXPECT_TRUE(has(log, "「" + c.folder + "」に移せませんでした: 予約一覧.csv（" )) << log;
    EXPECT_TRUE(has(log, c.cause)) << log;
    ASSERT_TRUE(r.page);
    const std::string html = files::read_all(*r.page);
    EXPECT_TRUE(has(html, "このファイルを「" + c.folder + "」フォルダに移せませんでした"));
    EXPECT_TRUE(has(html, c.cause));
    EXPECT_FALSE(has(html, "移してあります"));
    const auto seen = platform::file_identity(path);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(is_unmoved(load_state(), "予約一覧.csv", *seen)) << files::read_all(P().STATE_FILE);
  }
}

// A name so long that the stamp would take it past the file system's limit
// is cut in the middle; the stamp and the extension stay.
TEST_F(ProcessFailureTest, ALongNameIsShortenedInsteadOfStayingBehind) {
  add_shipped_config();
  ensure_inbox();
  std::string name;
  while (name.size() < 240) name += "予約";
  name += ".csv";
  ASSERT_LE(name.size(), 255u);
  const std::string path = drop(kCsv, name);
  ProcessResult r = test_util::process_at(path, kAt);
  EXPECT_TRUE(r.moved);
  EXPECT_FALSE(exists(path));
  const std::vector<std::string> done = names_in(P().DONE_DIR);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_LE(done[0].size(), 255u);
  EXPECT_EQ(done[0].rfind(kStamp + "_予約予約", 0), 0u) << done[0];
  EXPECT_TRUE(has(done[0], "…"));
  EXPECT_EQ(done[0].substr(done[0].size() - 4), ".csv");
}

TEST_F(ProcessFailureTest, TheSameNameTwiceLeavesTwoFilesInTheDoneFolder) {
  add_shipped_config();
  ensure_inbox();
  test_util::process_at(drop(kCsv, "予約一覧.csv"), kAt);
  test_util::process_at(drop(kCsv, "予約一覧.csv"), local_time(2026, 7, 7, 8, 5, 0));
  EXPECT_EQ(names_in(P().DONE_DIR), (std::vector<std::string>{kStamp + "_予約一覧.csv", "20260707_080500_予約一覧.csv"}));
  // Within one second the second one is not lost either.
  test_util::process_at(drop(kCsv, "予約一覧.csv"), kAt);
  EXPECT_EQ(names_in(P().DONE_DIR), (std::vector<std::string>{kStamp + "_2_予約一覧.csv", kStamp + "_予約一覧.csv",
                                                              "20260707_080500_予約一覧.csv"}));
}

// ---- Moving a file.

class MoveFileTest : public test_util::WatchFixture {
 protected:
  std::string make(const std::string& name, const std::string& bytes, int age_seconds = 3600) {
    std::string path = drop_text(name, bytes);
    fs::last_write_time(files::to_path(path), fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
    return path;
  }
  static fs::file_time_type mtime(const std::string& path) { return fs::last_write_time(files::to_path(path)); }
};

TEST_F(MoveFileTest, RenamesIntoAFolderMadeOnTheWay) {
  const std::string path = make("予約 一覧.csv", "a");
  const auto t = mtime(path);
  move_file(path, P().ERROR_DIR, kStamp);
  EXPECT_FALSE(exists(path));
  const std::string moved = files::join(P().ERROR_DIR, kStamp + "_予約 一覧.csv");
  EXPECT_EQ(files::read_all(moved), "a");
  EXPECT_EQ(mtime(moved), t);
}

TEST_F(MoveFileTest, NeverReplacesAnEarlierFile) {
  const std::string folder = P().DONE_DIR;
  fs::create_directories(files::to_path(folder));
  files::write_all(files::join(folder, kStamp + "_a.csv"), "earlier");
  files::write_all(files::join(folder, kStamp + "_2_a.csv"), "earlier 2");
  move_file(make("a.csv", "new"), folder, kStamp);
  EXPECT_EQ(files::read_all(files::join(folder, kStamp + "_a.csv")), "earlier");
  EXPECT_EQ(files::read_all(files::join(folder, kStamp + "_2_a.csv")), "earlier 2");
  EXPECT_EQ(files::read_all(files::join(folder, kStamp + "_3_a.csv")), "new");
}

TEST_F(MoveFileTest, AFailingMoveSaysWhyAndLeavesTheFile) {
  const std::string path = make("a.csv", "a");
  files::write_all(P().ERROR_DIR, "a file where the folder belongs");
  MoveOutcome blocked = move_file(path, P().ERROR_DIR, kStamp);
  EXPECT_FALSE(blocked.moved_to);
  EXPECT_EQ(blocked.failure.trouble, platform::FileTrouble::not_a_folder);
  EXPECT_EQ(files::read_all(path), "a");
  MoveOutcome gone = move_file(files::join(P().INBOX, "gone.csv"), P().DONE_DIR, kStamp);
  EXPECT_FALSE(gone.moved_to);
  EXPECT_EQ(gone.failure.trouble, platform::FileTrouble::gone);
  EXPECT_EQ(names_in(P().DONE_DIR), std::vector<std::string>{});
}

TEST(FitNameTest, CutsTheMiddleOfTheStemOnCodePoints) {
  struct Case {
    std::string name;
    std::size_t limit;
    std::string want;
  };
  const Case cases[] = {
      {"予約.csv", 255, "20260706_091530_予約.csv"},
      {"abcdefghij.csv", 30, "20260706_091530_abcdefghij.csv"},
      {"abcdefghij.csv", 29, "20260706_091530_abc…hij.csv"},
      // Three-byte characters: the cut never splits one.
      {"あいうえおかきくけこ.csv", 35, "20260706_091530_あい…けこ.csv"},
      {"あいうえおかきくけこ.csv", 34, "20260706_091530_あい…こ.csv"},
      // No extension: the end of the name stays as it is.
      {"abcdefghijklmnop", 26, "20260706_091530_abcd…nop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = fit_name("20260706_091530_", c.name, c.limit);
    EXPECT_EQ(got, c.want);
    EXPECT_LE(got.size(), c.limit);
    EXPECT_TRUE(safe_text::is_valid_utf8(got));
  }
}

// The free name a file put back takes when a new file has its own.
TEST(NumberedNameTest, TheNumberGoesBeforeTheExtensionAndTheNameFits) {
  struct Case {
    std::string name;
    int n;
    std::size_t limit;
    std::string want;
  };
  const Case cases[] = {
      {"予約一覧.csv", 1, 255, "予約一覧.csv"},
      {"予約一覧.csv", 2, 255, "予約一覧 (2).csv"},
      {"予約一覧.CSV", 12, 255, "予約一覧 (12).CSV"},
      {"2026.07.予約.xlsx", 3, 255, "2026.07.予約 (3).xlsx"},
      // No extension, or one too long to be one: the number ends the name.
      {"予約一覧", 2, 255, "予約一覧 (2)"},
      {"予約.これは拡張子ではない長い名前です", 2, 255, "予約.これは拡張子ではない長い名前です (2)"},
      // Too long: the stem is cut, never inside a character.
      {"abcdefghij.csv", 2, 12, "abcd (2).csv"},
      {"あいうえお.csv", 2, 14, "あい (2).csv"},
      {"あいうえお.csv", 2, 13, "あ (2).csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " #" + std::to_string(c.n));
    const std::string got = numbered_name(c.name, c.n, c.limit);
    EXPECT_EQ(got, c.want);
    EXPECT_LE(got.size(), c.limit);
    EXPECT_TRUE(safe_text::is_valid_utf8(got));
  }
}

TEST_F(MoveFileTest, AcrossVolumesTheFileIsCopiedWithItsTimeAndDeleted) {
  // /dev/shm is a memory file system: renaming into it fails with EXDEV.
  struct stat inbox_st{}, shm_st{};
  ensure_inbox();
  if (stat("/dev/shm", &shm_st) != 0 || stat(P().INBOX.c_str(), &inbox_st) != 0 || shm_st.st_dev == inbox_st.st_dev) {
    GTEST_SKIP() << "no second volume at /dev/shm";
  }
  const std::string other = "/dev/shm/" + files::file_name(dir_.str()) + "_済み";
  fs::create_directories(files::to_path(other));
  fs::remove_all(files::to_path(P().DONE_DIR));
  fs::create_directory_symlink(files::to_path(other), files::to_path(P().DONE_DIR));

  const std::string path = make("予約一覧.csv", std::string(100000, 'x'));
  const auto t = mtime(path);
  move_file(path, P().DONE_DIR, kStamp);
  const std::string moved = files::join(other, kStamp + "_予約一覧.csv");
  EXPECT_FALSE(exists(path));
  ASSERT_TRUE(exists(moved));
  EXPECT_EQ(files::read_all(moved), std::string(100000, 'x'));
  EXPECT_EQ(mtime(moved), t);
  fs::remove_all(files::to_path(other));
}

}  // namespace
}  // namespace sorune
