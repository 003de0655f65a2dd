// The watch loop in a scratch home, with its clock and its sleeps in the
// test's hands: the guard, the passes, the settling test, the state, and the
// failures of a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/error.h"
#include "common/files.h"
#include "platform/file_lock.h"
#include "platform/instance_guard.h"
#include "platform/loopback_port.h"
#include "watcher/drop_folder.h"
#include "watcher/filing.h"
#include "watcher/watch_loop.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "tests/report/html_probe.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using probe::has;
using test_util::local_time;
using test_util::split_lines;
using Ms = std::chrono::milliseconds;

// A UTF-8 export that the configuration kConfig reads: one appointment per
// line of `rows`.
const char* kConfig = R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "氏名": "名前", "チェア": "チェア", "処置名": "内容"}})";
std::string export_csv(int rows) {
  std::string out = "日付,開始,終了,名前,チェア,内容\n";
  for (int i = 0; i < rows; ++i) out += "2026/07/06," + std::to_string(9 + i) + ":00," + std::to_string(9 + i) + ":30,患者" + std::to_string(i) + ",Dr1,検診\n";
  return out;
}

// Before the morning reminder's hour, so that the loop is seen on its own
// (the reminder's turn in the loop has tests of its own).
const auto kAt = local_time(2026, 7, 6, 7, 0, 0);

class WatchLoopTest : public test_util::WatchFixture {
 protected:
  // The loop's world: a clock that moves one second per question, a steady
  // clock that moves by what is slept, sleeps that return at once after
  // being counted (and after `on_sleep` has had its turn), production
  // timings.
  WatchHooks hooks(long passes) {
    WatchHooks h;
    h.port = port_;
    h.max_passes = passes;
    h.now = [this] {
      auto t = clock_;
      clock_ += 1s;
      return t;
    };
    h.steady = [this] { return steady_; };
    h.sleep = [this](Ms d) {
      steady_ += d;
      // Every page written so far has been opened (the stand-in runs
      // detached): the order of the opened pages is the order of opening.
      opened(pages_written());
      sleeps_.push_back(d);
      if (on_sleep_) on_sleep_(d);
    };
    return h;
  }
  std::size_t pages_written() const {
    std::size_t n = 0;
    for (const std::string& name : names_in(data())) {
      if ((name.rfind("ミオラ結果_", 0) == 0 || name.rfind("読み取れませんでした_", 0) == 0) &&
          fs::is_regular_file(files::to_path(files::join(data(), name)))) {
        ++n;
      }
    }
    return n;
  }
  static std::string page(const std::string& stamp) { return "ミオラ結果_" + stamp + ".html"; }
  // The log's messages but the daily tidy's line, which every watcher's
  // first pass of a day writes and which has tests of its own
  // (retention_test.cc), so that the loop is seen on its own.
  std::vector<std::string> log_messages() const {
    std::vector<std::string> out;
    for (const std::string& line : split_lines(log_text())) {
      const std::string message = test_util::log_message(line);
      if (message.rfind("古いファイルを片付けました", 0) != 0) out.push_back(message);
    }
    return out;
  }

  std::string lock_file() const { return files::join(data(), std::string(WATCH_LOCK_NAME)); }

  int port_ = test_util::free_guard_port();
  std::chrono::system_clock::time_point clock_ = kAt;
  std::chrono::steady_clock::time_point steady_{};
  std::vector<Ms> sleeps_;
  std::function<void(Ms)> on_sleep_;
};

TEST_F(WatchLoopTest, ASecondWatcherOfTheUserEndsAtOnceAndWritesNothing) {
  fs::create_directories(files::to_path(data()));
  {
    // The user's first watcher holds the lock in the data folder.
    platform::FileLock running(lock_file());
    ASSERT_TRUE(running.held());
    EXPECT_FALSE(watch_main(hooks(1)));
  }
  EXPECT_FALSE(exists(P().LOG_FILE));
  EXPECT_FALSE(exists(P().INBOX));
  EXPECT_TRUE(sleeps_.empty());
  EXPECT_TRUE(platform::LoopbackPort(port_).held()) << "the second watcher left its port claimed";
  // Once the lock is free again the watcher runs, and claims the free port
  // while it runs.
  std::vector<bool> port_free;
  on_sleep_ = [&](Ms) { port_free.push_back(platform::LoopbackPort(port_).held()); };
  EXPECT_TRUE(watch_main(hooks(2)));
  EXPECT_EQ(log_messages(), std::vector<std::string>{"監視を開始しました（取り込みフォルダ: " + P().INBOX + "）"});
  EXPECT_EQ(port_free, std::vector<bool>{false});
}

TEST_F(WatchLoopTest, AnotherProgramOnThePortStopsNoWatcher) {
  add_config("うちの予約.json", kConfig);
  drop_text("a.csv", export_csv(1));
  platform::LoopbackPort other(port_);
  ASSERT_TRUE(other.held());
  ASSERT_TRUE(watch_main(hooks(1)));
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"監視を開始しました（取り込みフォルダ: " + P().INBOX + "）",
                                                      "実行完了: a.csv（1件）→ " + page("20260706_070000")}));
}

TEST_F(WatchLoopTest, AWatcherThatCannotTakeItsLockSaysWhyAndRises) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    bool logged;  // whether the log can still be written
  };
  const std::vector<Case> cases = {
      {"a folder in the lock's place", [&] { fs::create_directories(files::to_path(lock_file())); }, true},
      {"a file in the data folder's place", [&] { files::write_all(data(), "x"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(files::to_path(data()));
    c.spoil();
    EXPECT_THROW(watch_main(hooks(1)), FileError);
    EXPECT_TRUE(sleeps_.empty());
    EXPECT_FALSE(exists(P().INBOX));
    if (!c.logged) continue;
    const std::vector<std::string> log = log_messages();
    ASSERT_GE(log.size(), 3u) << log_text();
    EXPECT_EQ(log[0], "監視を開始できませんでした:");
    EXPECT_EQ(log[1], FAILURE_TRACE_HEADING);
    EXPECT_EQ(log[2].rfind("FileError: 見張りの目印「" + lock_file() + "」を作れません（", 0), 0u) << log[2];
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return has(l, "監視を開始しました"); }), 0);
  }
  fs::remove_all(files::to_path(data()));
}

TEST_F(WatchLoopTest, OnePassTakesEveryKindInPatternOrderAndLeavesTheRest) {
  add_config("うちの予約.json", kConfig);
  ensure_inbox();
  // Extensions in any letter case, on every platform.
  drop("resources/sample/予約一覧_サンプル.pdf", "c.PDF");
  drop("tests/import/data/予約一覧.xlsx", "b.xlsx");
  drop("tests/import/data/予約一覧.xlsx", "d.xlsm");
  drop_text("A.CSV", export_csv(3));
  // Not exports: another extension, a hidden file, Excel's lock file beside
  // an open workbook.
  std::vector<std::string> left = {"f.txt", ".g.csv", "~$b.xlsx"};
  for (const std::string& name : left) drop_text(name, export_csv(1));
  drop_text("empty.csv", "");
  files::write_all(files::join(P().DONE_DIR, "old.csv"), export_csv(1));
  fs::create_directories(files::to_path(P().ERROR_DIR));
  files::write_all(files::join(P().ERROR_DIR, "old.pdf"), "x");

  ASSERT_TRUE(watch_main(hooks(1)));

  // Pages open in the order the files were taken up, each with the stamp of
  // its own second (the empty file asks the clock too, wherever it is listed
  // among the CSV files).
  const std::vector<std::string> log = log_messages();
  ASSERT_EQ(log.size(), 5u) << log_text();
  EXPECT_EQ(log[0], "監視を開始しました（取り込みフォルダ: " + P().INBOX + "）");
  const std::vector<std::string> taken = {"A.CSV（3件）", "b.xlsx（2件）", "d.xlsm（2件）", "c.PDF（562件）"};
  std::vector<std::string> stamps, pages, done;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::string& line = log[i + 1];
    ASSERT_EQ(line.rfind("実行完了: " + taken[i] + "→ ミオラ結果_20260706_07000", 0), 0u) << line;
    stamps.push_back(line.substr(line.size() - 20, 15));
    if (i > 0) {
      EXPECT_LT(stamps[i - 1], stamps[i]);
    }
    pages.push_back(files::join(data(), page(stamps[i])));
    done.push_back(stamps[i] + "_" + taken[i].substr(0, taken[i].find("（")));
  }
  EXPECT_EQ(opened(4), pages);
  done.push_back("old.csv");
  EXPECT_EQ(names_in(P().DONE_DIR), done);
  EXPECT_EQ(names_in(P().ERROR_DIR), std::vector<std::string>{"old.pdf"});
  left.insert(left.end(), {"empty.csv", "このフォルダについて.txt", "エラー", "済み"});
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names_in(P().INBOX), left);
  // Every collected file waited 2 seconds (the empty one too); one pass, so
  // no sleep after it.
  EXPECT_EQ(sleeps_, std::vector<Ms>(5, 2s));
  EXPECT_EQ(files::read_all(P().STATE_FILE), "{\"last_run\": \"2026-07-06\", \"tidied\": \"2026-07-06\"}");
}

TEST_F(WatchLoopTest, FiveSecondsAfterEveryPassAndAnEmptyFileCostsTwoEveryTime) {
  ensure_inbox();
  ASSERT_TRUE(watch_main(hooks(3)));
  EXPECT_EQ(sleeps_, (std::vector<Ms>{5s, 5s}));

  sleeps_.clear();
  const std::string empty = drop_text("予約一覧.csv", "");
  ASSERT_TRUE(watch_main(hooks(3)));
  EXPECT_EQ(sleeps_, (std::vector<Ms>{2s, 5s, 2s, 5s, 2s}));
  EXPECT_TRUE(exists(empty));
  EXPECT_FALSE(load_state().contains("last_run")) << "nothing was taken up";
  EXPECT_EQ(opened_before_marker(), std::vector<std::string>{});
}

// An export that stays empty for a minute failed: it gets the
// unreadable-file page with the reason and goes into エラー, once.
TEST_F(WatchLoopTest, AFileThatStaysEmptyForAMinuteIsAFailedExport) {
  ensure_inbox();
  const std::string empty = drop_text("予約一覧.csv", "");
  // The clocks: a minute per pass.
  on_sleep_ = [&](Ms d) {
    if (d != 5s) return;
    clock_ += 30s;
    steady_ += 30s;
  };
  ASSERT_TRUE(watch_main(hooks(4)));
  EXPECT_FALSE(exists(empty));
  const std::vector<std::string> errors = names_in(P().ERROR_DIR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(15), "_予約一覧.csv");
  const std::vector<std::string> pages = opened(1);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(has(files::read_all(pages[0]), "ファイルが空っぽです"));
  const std::vector<std::string> log = log_messages();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& m) { return m.rfind("実行エラー: ", 0) == 0; }),
            1);
}

// The minute an empty file waits is measured on the steady clock: the PC's
// clock set forward or back by hand (or by the network) neither sends the
// file to エラー early nor keeps it waiting for ever.
TEST_F(WatchLoopTest, TheEmptyFileWaitIsNotMovedBySettingTheClock) {
  struct Case {
    const char* what;
    std::chrono::seconds jump;  // the PC's clock set by this much after the first pass
    long passes;                // passes the watcher makes
    bool to_errors;             // the file has gone to エラー
  };
  // A pass is 7 seconds of waiting (2 s settling, 5 s sleep) on the steady
  // clock: the minute is over after the ninth pass.
  const std::vector<Case> cases = {
      {"a day forward, a few passes", std::chrono::hours(24), 3, false},
      {"a day back, a few passes", -std::chrono::hours(24), 3, false},
      {"a day back, over a minute", -std::chrono::hours(24), 11, true},
      {"not set, over a minute", 0s, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(files::to_path(P().INBOX));
    ensure_inbox();
    const std::string empty = drop_text("予約一覧.csv", "");
    clock_ = kAt;
    int pass = 0;
    on_sleep_ = [&](Ms d) {
      if (d == 5s && ++pass == 1) clock_ += c.jump;
    };
    ASSERT_TRUE(watch_main(hooks(c.passes)));
    EXPECT_EQ(!exists(empty), c.to_errors);
    EXPECT_EQ(names_in(P().ERROR_DIR).size(), c.to_errors ? 1u : 0u);
  }
}

TEST_F(WatchLoopTest, AFileStillBeingWrittenIsTakenOnlyOnceItSettles) {
  add_config("うちの予約.json", kConfig);
  ensure_inbox();
  const std::string path = drop_text("予約一覧.csv", export_csv(2));
  // The exporting program is still writing during the first settling wait.
  on_sleep_ = [&](Ms d) {
    if (d == 2s && sleeps_.size() == 1) files::write_all(path, export_csv(4));
  };
  ASSERT_TRUE(watch_main(hooks(2)));
  EXPECT_EQ(sleeps_, (std::vector<Ms>{2s, 5s, 2s}));
  // 07:00:00 went to the reminder's turn at the end of the first pass.
  EXPECT_EQ(log_messages().back(), "実行完了: 予約一覧.csv（4件）→ " + page("20260706_070001"));
  EXPECT_EQ(names_in(P().DONE_DIR), std::vector<std::string>{"20260706_070001_予約一覧.csv"});
  EXPECT_EQ(opened(1).size(), 1u);
}

TEST_F(WatchLoopTest, AFileThatVanishesBeforeOrDuringItsTestIsSkippedSilently) {
  ensure_inbox();
  const std::string a = drop_text("a.csv", "x");
  const std::string b = drop_text("b.pdf", "x");
  const std::string c = drop_text("c.pdf", "x");
  // While a.csv settles, a.csv and b.pdf are taken back (b.pdf then fails
  // its first reading, a.csv its second); while c.pdf settles, it goes too.
  on_sleep_ = [&](Ms) {
    for (const std::string& path : sleeps_.size() == 1 ? std::vector<std::string>{a, b} : std::vector<std::string>{c}) {
      fs::remove(files::to_path(path));
    }
  };
  ASSERT_TRUE(watch_main(hooks(1)));
  EXPECT_EQ(sleeps_.size(), 2u) << "a.csv and c.pdf were there at their first reading";
  EXPECT_EQ(log_messages(), std::vector<std::string>{"監視を開始しました（取り込みフォルダ: " + P().INBOX + "）"});
  EXPECT_FALSE(load_state().contains("last_run"));
  EXPECT_EQ(opened_before_marker(), std::vector<std::string>{});
}

// A file left in チェック中 goes back at the next pass once the check that
// claimed it is gone, whichever process that was, and never over a new file
// of the same name: it takes a free name beside it.
TEST_F(WatchLoopTest, AFileLeftInCheckingGoesBackOnceItsCheckIsGone) {
  add_config("うちの予約.json", kConfig);
  ensure_inbox();
  std::optional<Claim> live = claim_file(drop_text("予約一覧.csv", export_csv(1)));
  ASSERT_EQ(live->outcome, Claim::Outcome::claimed);
  // A new export of the same name while the first is being checked.
  drop_text("予約一覧.csv", export_csv(2));
  ASSERT_TRUE(watch_main(hooks(1)));
  EXPECT_EQ(names_in(P().WORK_DIR), std::vector<std::string>{"予約一覧.csv"}) << "its check still holds it";
  EXPECT_EQ(names_in(P().DONE_DIR), std::vector<std::string>{"20260706_070000_予約一覧.csv"});
  EXPECT_EQ(names_in(P().INBOX), (std::vector<std::string>{std::string(README_NAME), "チェック中", "済み"}));

  // The check ends without filing it (its process killed), and yet another
  // export of that name has come.
  live.reset();
  drop_text("予約一覧.csv", export_csv(3));
  ASSERT_TRUE(watch_main(hooks(1)));
  EXPECT_FALSE(exists(P().WORK_DIR));
  // Filed in listing order, each under its own stamp; each export whole:
  // two rows first, then the one put back (one row) and the newest (three).
  const std::vector<std::string> done = names_in(P().DONE_DIR);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0], "20260706_070000_予約一覧.csv");
  std::map<std::string, std::string> later;  // rows -> name without stamp
  for (const std::string& name : done) {
    const std::string bytes = files::read_all(files::join(P().DONE_DIR, name));
    for (int rows : {1, 2, 3}) {
      if (bytes == export_csv(rows)) later[std::to_string(rows)] = name.substr(16);
    }
  }
  EXPECT_EQ(later, (std::map<std::string, std::string>{
                       {"1", "予約一覧 (2).csv"}, {"2", "予約一覧.csv"}, {"3", "予約一覧.csv"}}));
  const std::vector<std::string> log = log_messages();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "チェックの途中で止まっていたファイルを取り込みフォルダに戻しました: 予約一覧.csv"
                       "（同じ名前の新しいファイルがあるため「予約一覧 (2).csv」として）"),
            1);
}

// A damaged state is named once and set aside; what can still be read of
// it, a file remembered as unmovable included, is kept.
TEST_F(WatchLoopTest, ADamagedStateKeepsWhatCanBeReadAndIsNamedOnce) {
  add_config("うちの予約.json", kConfig);
  ensure_inbox();
  const std::string path = drop_text("予約一覧.csv", export_csv(1));
  const std::optional<platform::FileIdentity> seen = platform::file_identity(path);
  ASSERT_TRUE(seen);
  Json state = Json::object();
  remember_unmoved("予約一覧.csv", *seen).apply_to(state);
  const std::string whole = json::dump_line(state);
  // Cut short in a member after the remembered file.
  const std::string damaged = whole.substr(0, whole.size() - 1) + ", \"memo\": \"受付";
  files::write_all(P().STATE_FILE, damaged);
  ASSERT_TRUE(watch_main(hooks(3)));
  EXPECT_TRUE(exists(path)) << "not checked again";
  EXPECT_EQ(pages_written(), 0u);
  // What could be read stays whole; the day's tidy adds its own mark.
  Json now = json::parse(files::read_all(P().STATE_FILE));
  now.erase("tidied");
  EXPECT_EQ(json::dump_line(now), whole);
  std::vector<std::string> aside;
  for (const std::string& name : names_in(data())) {
    if (name.rfind(".watch_state.json.damaged-", 0) == 0) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(files::read_all(files::join(data(), aside[0])), damaged);
  const std::vector<std::string> log = log_messages();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& m) { return has(m, "状態ファイル「.watch_state.json」が壊れていた"); }),
            1)
      << log_text();
}

// A file that cannot be moved is checked once; it is taken up again only
// when it changes, and a restart does not take it up either.
TEST_F(WatchLoopTest, AFileThatCannotBeMovedIsCheckedOnceUntilItChanges) {
  add_config("うちの予約.json", kConfig);
  ensure_inbox();
  const std::string path = drop_text("予約一覧.csv", export_csv(1));
  fs::remove_all(files::to_path(P().DONE_DIR));
  files::write_all(P().DONE_DIR, "not a folder");
  int polls = 0;
  // After the second pass a new export of the same name replaces it.
  on_sleep_ = [&](Ms d) {
    if (d == 5s && ++polls == 2) files::write_all(path, export_csv(2));
  };
  ASSERT_TRUE(watch_main(hooks(4)));
  EXPECT_TRUE(exists(path));
  const std::vector<std::string> log = log_messages();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& m) { return has(m, "実行完了: "); }), 2);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& m) { return has(m, "「済み」に移せませんでした: 予約一覧.csv（"); }),
            2);
  EXPECT_EQ(opened(2).size(), 2u);

  // A new watcher remembers it from the state.
  opened(2);
  ASSERT_TRUE(watch_main(hooks(2)));
  EXPECT_EQ(opened_before_marker().size(), 2u);
  const std::vector<std::string> after = log_messages();
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& m) { return has(m, "実行完了: "); }), 2);
  // Once it is gone, the state forgets it.
  fs::remove(files::to_path(path));
  ASSERT_TRUE(watch_main(hooks(1)));
  EXPECT_FALSE(has(files::read_all(P().STATE_FILE), "予約一覧.csv"));
}

TEST_F(WatchLoopTest, AFailedPassIsLoggedAndItsRestWaitsForTheNextPass) {
  ensure_inbox();
  const std::string bad = drop_text("a.csv", "x");  // no configuration: the failure branch runs
  const std::string later = drop_text("b.pdf", "%PDF-1.4 broken");
  // Even the unreadable-file page cannot be written at 07:00:00.
  const std::string page_temp = files::temp_path(files::join(data(), "読み取れませんでした_20260706_070000.html"));
  fs::create_directories(files::to_path(page_temp + "/x"));
  files::write_all(P().STATE_FILE, "{\"remind_2026-07-03\": true}");

  ASSERT_TRUE(watch_main(hooks(1)));
  std::vector<std::string> log = log_messages();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[1], "実行エラー: " + bad);
  auto failed_pass = std::find(log.begin(), log.end(), "監視ループでエラー:");
  ASSERT_NE(failed_pass, log.end()) << log_text();
  ASSERT_GE(log.end() - failed_pass, 4);
  EXPECT_EQ(*(failed_pass + 1), FAILURE_TRACE_HEADING);
  EXPECT_TRUE(has(*(log.end() - 2), "FileError: ")) << log_text();
  EXPECT_EQ(log.back(), "");
  EXPECT_TRUE(exists(bad));
  EXPECT_TRUE(exists(later)) << "the rest of the pass waits";
  // The day was recorded before the file was processed, failure or not.
  EXPECT_EQ(files::read_all(P().STATE_FILE), "{\"remind_2026-07-03\": true, \"last_run\": \"2026-07-06\"}");
  EXPECT_EQ(opened_before_marker(), std::vector<std::string>{});

  // The next pass (a second later) takes both.
  ASSERT_TRUE(watch_main(hooks(1)));
  EXPECT_EQ(names_in(P().ERROR_DIR), (std::vector<std::string>{"20260706_070001_a.csv", "20260706_070002_b.pdf"}));
}

TEST_F(WatchLoopTest, ALogThatCannotBeWrittenEndsTheWatcher) {
  ensure_inbox();
  // After the first pass the log's place is taken and a file arrives: its
  // processing, its failure branch and the pass's own entry all fail.
  on_sleep_ = [&](Ms d) {
    if (d != 5s) return;
    fs::remove(files::to_path(P().LOG_FILE));
    fs::create_directories(files::to_path(P().LOG_FILE));
    drop_text("a.csv", "x");
  };
  EXPECT_THROW(watch_main(hooks(5)), FileError);
  EXPECT_EQ(sleeps_, (std::vector<Ms>{5s, 2s}));
  // The guard went with it.
  EXPECT_TRUE(platform::FileLock(lock_file()).held());
  EXPECT_TRUE(platform::LoopbackPort(port_).held());
}

TEST_F(WatchLoopTest, FailuresAtTheStartEndTheWatcher) {
  fs::create_directories(files::to_path(P().LOG_FILE));
  EXPECT_THROW(watch_main(hooks(1)), FileError);
  fs::remove(files::to_path(P().LOG_FILE));
  fs::remove_all(files::to_path(P().INBOX));
  files::write_all(P().INBOX, "a file where the drop folder belongs");
  EXPECT_THROW(watch_main(hooks(1)), FileError);
  EXPECT_FALSE(exists(P().LOG_FILE));
}

TEST_F(WatchLoopTest, TheStateIsReadAtEveryPassAndWhatOthersWroteIsKept) {
  // Both fit the export's header, so without import_config the first is
  // used; a.json leaves every row out by its status.
  add_config("a.json", R"({"name": "別のシステム", "columns": {"予約日": "日付", "開始": "開始", "状態": "内容"},
                             "skip_status": ["検診"]})");
  add_config("b.json", kConfig);
  ensure_inbox();
  // Keys the watcher does not know are kept.
  files::write_all(P().STATE_FILE, R"({"メモ": "受付用"})");
  drop_text("1.csv", export_csv(1));
  int polls = 0;
  // Between the passes, import_config is written by hand and a file dropped.
  on_sleep_ = [&](Ms d) {
    if (d != 5s || ++polls != 1) return;
    files::write_all(P().STATE_FILE, R"({"メモ": "受付用", "import_config": "b.json"})");
    drop_text("2.csv", export_csv(1));
  };
  ASSERT_TRUE(watch_main(hooks(2)));
  // The first file went through a.json, the second through b.json.
  EXPECT_EQ(names_in(P().ERROR_DIR), std::vector<std::string>{"20260706_070000_1.csv"});
  EXPECT_EQ(names_in(P().DONE_DIR), std::vector<std::string>{"20260706_070002_2.csv"});
  EXPECT_EQ(files::read_all(P().STATE_FILE),
            "{\"メモ\": \"受付用\", \"import_config\": \"b.json\", \"last_run\": \"2026-07-06\", \"tidied\": \"2026-07-06\"}");

  // A state file damaged between two passes leaves the state held in
  // memory, which the next save writes back.
  on_sleep_ = [&](Ms d) {
    if (d != 5s) return;
    files::write_all(P().STATE_FILE, "{broken");
    drop_text("4.csv", export_csv(1));
  };
  clock_ = local_time(2026, 7, 7, 7, 0, 0);
  drop_text("3.csv", export_csv(1));
  opened(2);
  ASSERT_TRUE(watch_main(hooks(2)));
  EXPECT_EQ(names_in(P().DONE_DIR).size(), 3u) << "both through b.json";
  EXPECT_EQ(files::read_all(P().STATE_FILE),
            "{\"メモ\": \"受付用\", \"import_config\": \"b.json\", \"last_run\": \"2026-07-07\", \"tidied\": \"2026-07-07\"}");
}

}  // namespace
}  // namespace sorune
