// Load and faults: many watchers at once, many files at once, a watcher
// killed in the middle of a pass.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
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

// Original names of the files in a folder (time-stamp prefix taken off),
// each with how often it occurs.
std::map<std::string, int> unstamped(const std::string& folder) {
  static const std::regex stamped(R"(^\d{8}_\d{6}_(.+)$)");
  std::map<std::string, int> out;
  for (const std::string& name : ScratchHome::names(folder)) {
    std::smatch m;
    ++out[std::regex_match(name, m, stamped) ? m[1].str() : "?" + name];
  }
  return out;
}

std::size_t finished(const ScratchHome& h) {
  std::vector<std::string> log = h.log_lines();
  return count_containing(log, "実行完了: ") + count_containing(log, "実行エラー: ");
}

// Drops a mix of good and broken lists; returns each name with whether it
// should end in 済み (true) or エラー (false).
std::map<std::string, bool> drop_mixed(const ScratchHome& h, int count) {
  std::map<std::string, bool> want;
  for (int i = 0; i < count; ++i) {
    const std::string p = (i < 10 ? "0" : "") + std::to_string(i) + "_";
    switch (i % 6) {
      case 0:
      case 1:
        ScratchHome::put(source_file(kCsv), h.inbox, p + "予約一覧.csv");
        want[p + "予約一覧.csv"] = true;
        break;
      case 2:
        ScratchHome::put(source_file(kPdf), h.inbox, p + "予約一覧.pdf");
        want[p + "予約一覧.pdf"] = true;
        break;
      case 3:  // not a PDF at all
        files::write_all(files::join(h.inbox, p + "壊れた.pdf"), "%PDF-1.7\nこれはPDFではありません\n");
        want[p + "壊れた.pdf"] = false;
        break;
      case 4:  // a workbook of another system's columns: no appointment read
        ScratchHome::put(source_file(kXlsx), h.inbox, p + "他社.xlsx");
        want[p + "他社.xlsx"] = false;
        break;
      case 5:  // half a workbook
        files::write_all(files::join(h.inbox, p + "途中まで.xlsx"), files::read_all(source_file(kXlsx)).substr(0, 900));
        want[p + "途中まで.xlsx"] = false;
        break;
    }
  }
  return want;
}

TEST(LoadWatchers, TenStartedAtOnceLeaveExactlyOne) {
  ScratchHome h;  // a clean home: the ten setups run at the same time too
  std::vector<Proc> procs;
  for (int i = 0; i < 10; ++i) procs.push_back(h.start({"--watch"}));
  std::vector<std::optional<int>> exits(procs.size());
  auto count_ended = [&] {
    int n = 0;
    for (std::size_t i = 0; i < procs.size(); ++i) {
      if (!exits[i] && !procs[i].running()) exits[i] = procs[i].wait(0ms).value_or(-1);
      n += exits[i] ? 1 : 0;
    }
    return n;
  };
  // Nine return with exit code 0; exactly one still runs a while later.
  EXPECT_TRUE(eventually([&] { return count_ended() >= 9; }, 15s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(count_ended(), 9);
  for (std::size_t i = 0; i < procs.size(); ++i) {
    if (exits[i]) {
      EXPECT_EQ(*exits[i], 0) << procs[i].out();
    }
  }
  EXPECT_EQ(h.live_processes().size(), 1u);
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") == 1; }));
  // The one that runs works.
  ScratchHome::put(source_file(kCsv), h.inbox, "一覧.csv");
  EXPECT_TRUE(eventually([&] { return finished(h) == 1; }));
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始しました"), 1u);
  EXPECT_TRUE(files::exists(files::join(h.data, "医院設定.json")));
}

TEST(LoadFiles, FiftyMixedFilesEndInDoneOrErrorOnceEachWithOnePageEach) {
  ScratchHome h;
  h.settle_todays_reminder();
  Proc watcher = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return files::is_dir(h.done); }));
  const auto begin = std::chrono::steady_clock::now();
  const std::map<std::string, bool> want = drop_mixed(h, 50);
  ASSERT_LT(std::chrono::steady_clock::now() - begin, 1s) << "the files were not dropped within a second";

  ASSERT_TRUE(eventually([&] { return finished(h) >= 50; }, 150s)) << finished(h) << " of 50";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(finished(h), 50u);
  EXPECT_EQ(count_containing(h.log_lines(), "監視ループでエラー"), 0u);

  std::map<std::string, int> done = unstamped(h.done);
  std::map<std::string, int> errors = unstamped(h.errors);
  for (const auto& [name, good] : want) {
    EXPECT_EQ(done[name], good ? 1 : 0) << name;
    EXPECT_EQ(errors[name], good ? 0 : 1) << name;
  }
  EXPECT_EQ(ScratchHome::names(h.inbox), (std::vector<std::string>{"このフォルダについて.txt", "エラー", "済み"}));
  EXPECT_EQ(h.pages("ミオラ結果_").size(), 26u);
  EXPECT_EQ(h.pages("読み取れませんでした_").size(), 24u);
  EXPECT_TRUE(h.wait_opened(50));
  EXPECT_EQ(h.opened().size(), 50u);
  EXPECT_TRUE(watcher.running());
}

TEST(LoadFaults, AWatcherKilledMidPassLosesNoFile) {
  ScratchHome h;
  h.env["SORUNE_TEST_SETTLE_MS"] = "400";
  Proc first = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return files::is_dir(h.done); }));
  const std::map<std::string, bool> want = drop_mixed(h, 12);

  // Killed without warning while it works through the files, twice.
  auto moved = [&] { return ScratchHome::names(h.done).size() + ScratchHome::names(h.errors).size(); };
  ASSERT_TRUE(eventually([&] { return moved() >= 2; }, 60s));
  first.kill(SIGKILL);
  first.wait(10s);
  Proc second = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return moved() >= 6; }, 60s));
  second.kill(SIGKILL);
  second.wait(10s);

  // Every file is somewhere: still waiting, or moved.
  auto where = [&](const std::string& name) {
    return (files::exists(files::join(h.inbox, name)) ? 1 : 0) + unstamped(h.done)[name] + unstamped(h.errors)[name];
  };
  for (const auto& [name, good] : want) EXPECT_GE(where(name), 1) << name;
  // The state file reads as an object after each kill.
  const Json state = json::parse(files::read_all(h.state));
  EXPECT_TRUE(state.is_object());
  EXPECT_TRUE(state.contains("last_run"));

  // Started again, it finishes the rest.
  Proc third = h.start({"--watch"});
  ASSERT_TRUE(eventually(
      [&] {
        for (const auto& [name, good] : want) {
          if (files::exists(files::join(h.inbox, name))) return false;
        }
        return true;
      },
      90s));
  std::map<std::string, int> done = unstamped(h.done);
  std::map<std::string, int> errors = unstamped(h.errors);
  for (const auto& [name, good] : want) {
    // A kill between the page and the move may leave a file processed
    // twice, but never lost nor moved twice.
    EXPECT_EQ(done[name] + errors[name], 1) << name;
    EXPECT_EQ(good ? done[name] : errors[name], 1) << name;
  }
  EXPECT_TRUE(json::parse(files::read_all(h.state)).is_object());
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始しました"), 3u);
}

}  // namespace
}  // namespace sorune::e2e
