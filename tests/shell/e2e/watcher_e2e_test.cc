// `sorune --watch` running in a scratch home while files are dropped into
// the drop folder: what it takes up, when, and what it leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

// An import configuration for the columns of the Excel fixture.
const char* kXlsxConfig = R"({"name": "テスト用Excel", "columns": {"予約日": "日付", "開始": "開始", "終了": "終了",
  "患者No": "患者ID", "氏名": "名前", "チェア": "チェア", "処置名": "内容"}, "chair_map": {"U1": "Dr1", "U2": "DH1"}})";

// The names in a folder with their time-stamp prefix ("20260706_093000_")
// taken off.
std::vector<std::string> unstamped(const std::string& folder) {
  static const std::regex stamped(R"(^\d{8}_\d{6}_(.+)$)");
  std::vector<std::string> out;
  for (const std::string& name : ScratchHome::names(folder)) {
    std::smatch m;
    out.push_back(std::regex_match(name, m, stamped) ? m[1].str() : "?" + name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::size_t finished(const ScratchHome& h) {
  std::vector<std::string> log = h.log_lines();
  return count_containing(log, "実行完了: ") + count_containing(log, "実行エラー: ");
}

class WatcherTest : public ::testing::Test {
 protected:
  void start_watcher() {
    h_.settle_todays_reminder();
    watcher_.emplace(h_.start({"--watch"}));
    ASSERT_TRUE(eventually([&] { return count_containing(h_.log_lines(), "監視を開始しました") > 0; }));
  }
  ScratchHome h_;
  std::optional<Proc> watcher_;
};

TEST_F(WatcherTest, CsvPdfAndExcelAreEachProcessedOnce) {
  ScratchHome::put(source_file(kShift), h_.desktop, "勤務予定表_サンプル.pdf");
  start_watcher();
  ScratchHome::put(source_file(kCsv), h_.inbox, "ハクモクレン予約帳_予約一覧.csv");
  ScratchHome::put(source_file(kPdf), h_.inbox, "予約一覧_サンプル.pdf");
  ASSERT_TRUE(eventually([&] { return finished(h_) == 2; })) << files::read_all(h_.log);

  // Import configurations are read afresh for every file: a configuration
  // for the Excel columns put in place now is used for the next file.
  const std::string configs = files::join(h_.data, "取り込み設定");
  fs::remove(files::to_path(files::join(configs, "ハクモクレン予約帳.json")));
  files::write_all(files::join(configs, "テスト用Excel.json"), kXlsxConfig);
  ScratchHome::put(source_file(kXlsx), h_.inbox, "予約一覧.xlsx");
  ASSERT_TRUE(eventually([&] { return finished(h_) == 3; })) << files::read_all(h_.log);

  // Some passes later nothing more has happened.
  std::this_thread::sleep_for(1500ms);
  const std::vector<std::string> log = h_.log_lines();
  EXPECT_EQ(finished(h_), 3u) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(log, "実行エラー"), 0u);
  EXPECT_EQ(count_containing(log, "シフト表の読み込み失敗"), 0u);
  EXPECT_EQ(count_containing(log, "実行完了: ハクモクレン予約帳_予約一覧.csv（5件）→ ミオラ結果_"), 1u);
  EXPECT_EQ(count_containing(log, "実行完了: 予約一覧_サンプル.pdf（562件）→ ミオラ結果_"), 1u);
  EXPECT_EQ(count_containing(log, "実行完了: 予約一覧.xlsx（2件）→ ミオラ結果_"), 1u);

  EXPECT_EQ(unstamped(h_.done),
            (std::vector<std::string>{"ハクモクレン予約帳_予約一覧.csv", "予約一覧.xlsx", "予約一覧_サンプル.pdf"}));
  EXPECT_FALSE(files::exists(h_.errors));
  EXPECT_EQ(ScratchHome::names(h_.inbox), (std::vector<std::string>{"このフォルダについて.txt", "済み"}));

  // One page per file, opened in the order processed.
  const std::vector<std::string> pages = h_.pages("ミオラ結果_");
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_TRUE(h_.wait_opened(3));
  EXPECT_EQ(h_.opened(), pages);  // stamps sort by time
  const std::string csv_page = files::read_all(pages[0]);
  EXPECT_EQ(csv_page.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(csv_page.find("予約一覧: ハクモクレン予約帳"), std::string::npos);
  EXPECT_NE(csv_page.find("勤務予定表_サンプル.pdf"), std::string::npos);
  EXPECT_NE(files::read_all(pages[2]).find("予約一覧: テスト用Excel"), std::string::npos);

  // The state: last_run is today, after the keys read at the start, written
  // on one line.
  // The day's tidy, at the end of the first pass, may come before or after
  // the first file: its key is looked at on its own.
  std::string state_text = files::read_all(h_.state);
  const std::string tidied = ", \"tidied\": \"" + today_iso() + "\"";
  ASSERT_NE(state_text.find(tidied), std::string::npos) << state_text;
  state_text.erase(state_text.find(tidied), tidied.size());
  EXPECT_EQ(state_text, "{\"remind_" + today_iso() + "\": true, \"last_run\": \"" + today_iso() + "\"}");
}

TEST_F(WatcherTest, EmptyAndGrowingFilesWaitUntilTheySettle) {
  start_watcher();
  files::write_all(files::join(h_.inbox, "空.csv"), "");

  // A list written a line at a time, faster than the settling delay.
  const std::string csv = files::read_all(source_file(kCsv));
  const std::string growing = files::join(h_.inbox, "書き出し中.csv");
  {
    std::ofstream out(files::to_path(growing), std::ios::binary);
    std::size_t at = 0;
    while (at < csv.size()) {
      std::size_t end = csv.find('\n', at);
      end = end == std::string::npos ? csv.size() : end + 1;
      out.write(csv.data() + at, static_cast<std::streamsize>(end - at));
      out.flush();
      at = end;
      std::this_thread::sleep_for(150ms);
      ASSERT_TRUE(files::exists(growing)) << "taken while still being written";
    }
    // Held open a while longer without growing: it settles now.
  }
  ASSERT_TRUE(eventually([&] { return finished(h_) == 1; })) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: 書き出し中.csv（5件）"), 1u);

  std::this_thread::sleep_for(1s);  // more passes over the empty file
  EXPECT_EQ(finished(h_), 1u);
  EXPECT_TRUE(files::exists(files::join(h_.inbox, "空.csv")));
  EXPECT_EQ(h_.pages("ミオラ結果_").size() + h_.pages("読み取れませんでした_").size(), 1u);
}

TEST_F(WatcherTest, AFileThatCannotBeMovedIsCheckedOnceUntilItIsSavedAgain) {
  start_watcher();
  // 済み replaced by a file: the move fails (also for root, whom folder
  // permissions would not stop).
  fs::remove(files::to_path(h_.done));
  files::write_all(h_.done, "not a folder");
  const std::string csv = ScratchHome::put(source_file(kCsv), h_.inbox, "動かせない.csv");
  // The page opens once the file is back where it was.
  ASSERT_TRUE(eventually([&] { return finished(h_) == 1 && h_.opened().size() == 1; })) << files::read_all(h_.log);
  EXPECT_TRUE(files::exists(csv));
  EXPECT_EQ(count_containing(h_.log_lines(), "実行エラー"), 0u);

  // With the folder back the file stays as it is: checked already.
  fs::remove(files::to_path(h_.done));
  fs::create_directory(files::to_path(h_.done));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(finished(h_), 1u);
  EXPECT_TRUE(files::exists(csv));

  // Saved again (a new export of the same name), it is checked and filed.
  files::write_all(csv, files::read_all(source_file(kCsv)) + "\r\n");
  ASSERT_TRUE(eventually([&] { return !files::exists(csv); })) << files::read_all(h_.log);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: 動かせない.csv（5件）"), 2u);
  EXPECT_EQ(unstamped(h_.done), std::vector<std::string>{"動かせない.csv"});
  EXPECT_EQ(h_.pages("ミオラ結果_").size(), 2u);
  ASSERT_TRUE(h_.wait_opened(2));
  EXPECT_EQ(h_.opened().size(), 2u);
}

TEST_F(WatcherTest, AManualCheckWhileTheWatcherRuns) {
  // A long settling delay: the manual check, which does not wait, is first.
  h_.env["SORUNE_TEST_SETTLE_MS"] = "4000";
  start_watcher();
  ScratchHome::put(source_file(kCsv), h_.inbox, "すぐ見たい.csv");
  RunOutput r = h_.run({});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(finished(h_), 1u);
  EXPECT_EQ(unstamped(h_.done), std::vector<std::string>{"すぐ見たい.csv"});
  ASSERT_TRUE(h_.wait_opened(1));
  EXPECT_EQ(h_.opened(), h_.pages("ミオラ結果_"));

  // The watcher found the file gone while it waited: skipped, no entry.
  std::this_thread::sleep_for(5s);
  const std::vector<std::string> log = h_.log_lines();
  EXPECT_EQ(finished(h_), 1u) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(log, "監視ループでエラー"), 0u);
  EXPECT_TRUE(watcher_->running());

  // With the drop folder empty the manual check says so, watcher or not.
  r = h_.run({});
  EXPECT_EQ(r.exit, 0);
  EXPECT_NE(r.out.find("取り込みフォルダに予約一覧がありません。"), std::string::npos);
}

// How many times `needle` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(WatcherTest, TheListOfResultsNamesEveryPageNewestFirstWithItsCounts) {
  start_watcher();
  // Before the first check the list is there already, for the welcome page's link.
  const std::string index = files::join(h_.data, "結果の一覧.html");
  ASSERT_TRUE(files::exists(index));
  EXPECT_NE(files::read_all(index).find("まだチェックの結果はありません。"), std::string::npos);

  ScratchHome::put(source_file(kCsv), h_.inbox, "予約一覧.csv");
  ASSERT_TRUE(eventually([&] { return finished(h_) == 1; })) << files::read_all(h_.log);
  files::write_all(files::join(h_.inbox, "壊れた.pdf"), "no list in here");
  ASSERT_TRUE(eventually([&] { return finished(h_) == 2; })) << files::read_all(h_.log);
  ScratchHome::put(source_file(kPdf), h_.inbox, "予約一覧_サンプル.pdf");
  ASSERT_TRUE(eventually([&] { return finished(h_) == 3; })) << files::read_all(h_.log);

  const std::vector<std::string> results = h_.pages("ミオラ結果_");
  const std::vector<std::string> unreadable = h_.pages("読み取れませんでした_");
  ASSERT_EQ(results.size(), 2u);
  ASSERT_EQ(unreadable.size(), 1u);
  // Newest first: the order of the checks, turned round.
  const std::vector<std::string> want = {results[1], unreadable[0], results[0]};
  // The list is rewritten just after the check's log line.
  ASSERT_TRUE(eventually([&] { return occurrences(files::read_all(index), "<li class=\"res") == want.size(); }))
      << files::read_all(index);
  const std::string list = files::read_all(index);
  std::vector<std::string> items;  // each entry's markup, in page order
  for (std::size_t at = list.find("<li class=\"res"); at != std::string::npos;) {
    const std::size_t next = list.find("<li class=\"res", at + 1);
    items.push_back(list.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(items.size(), want.size()) << list;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string name = files::file_name(want[i]);
    EXPECT_NE(items[i].find("<a href=\"" + name + "\">"), std::string::npos) << i << ": " << items[i];
  }
  EXPECT_NE(items[1].find("⚠️ 読み取れませんでした"), std::string::npos);
  EXPECT_NE(items[1].find("ファイル: 壊れた.pdf"), std::string::npos);
  // Each result's counts are the ones its own page shows.
  for (std::size_t i : {0u, 2u}) {
    const std::string page = files::read_all(want[i]);
    // Every finding of the check: the open and handled cards, not the gone
    // ones of an earlier check.
    const std::size_t cards = occurrences(page, "<div class=\"card ") - occurrences(page, " gone\" data-key=");
    const std::string err_box = "<div class=\"count err\"><div class=\"n\">";
    const std::size_t at = page.find(err_box);
    ASSERT_NE(at, std::string::npos);
    const std::size_t errors = std::stoul(page.substr(at + err_box.size()));
    EXPECT_NE(items[i].find(cards == 0 ? std::string("指摘なし") : "指摘 " + std::to_string(cards) + "件"),
              std::string::npos) << items[i];
    EXPECT_EQ(items[i].find("うちエラー " + std::to_string(errors) + "件") != std::string::npos, errors > 0)
        << items[i];
    EXPECT_NE(page.find("<a class=\"index-link\" href=\"結果の一覧.html\">"), std::string::npos) << "linked from the page";
  }
  EXPECT_NE(items[0].find("予約一覧: 予約一覧_サンプル.pdf（予約 562件）"), std::string::npos) << items[0];
  EXPECT_NE(items[2].find("予約一覧: 予約一覧.csv（予約 5件）"), std::string::npos) << items[2];
  EXPECT_EQ(count_containing(h_.log_lines(), "結果の一覧"), 0u) << files::read_all(h_.log);
}

}  // namespace
}  // namespace sorune::e2e
