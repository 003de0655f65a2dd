// What sorune keeps, for how long and where, through the built program: the
// daily tidy of the watcher and of `sorune --setup` at a set day (Debian's
// faketime sets the C library's clock, which the watcher's days follow),
// and a desktop inside a synced folder, whose 済み and エラー move into the
// data folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

bool there(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(files::to_path(path), ec));
}

std::string put_text(const std::string& folder, const std::string& name) {
  fs::create_directories(files::to_path(folder));
  const std::string path = files::join(folder, name);
  files::write_all(path, "x");
  return path;
}

// Ends the watcher (under faketime or not) and waits until it is gone.
void end_watchers(ScratchHome& h, Proc& started) {
  for (pid_t pid : h.live_processes()) ::kill(pid, SIGTERM);
  started.wait(10s);
  EXPECT_TRUE(eventually([&] { return h.live_processes().empty(); }, 10s));
}

const std::string kTidied = "古いファイルを片付けました";

TEST(RetentionE2eTest, OldFilesGoOnceADayAtTheWatchersFirstPassAndAtSetup) {
  const std::string faketime = fake_clock_exe();
  if (faketime.empty()) GTEST_SKIP() << "faketime is not installed (Debian: apt-get install faketime)";
  ScratchHome h;
#if defined(__SANITIZE_ADDRESS__)
  h.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
#endif
  fs::create_directories(files::to_path(h.data));
  files::write_all(files::join(h.data, "医院設定.json"), "{\"keep_days\": 30}");
  // Today's reminder settled, so that only the tidy and the check write.
  files::write_all(h.state, "{\"remind_2026-06-10\": true}");
  // 30 days on 2026-06-10: 2026-05-11 is kept, 2026-05-10 goes.
  const std::vector<std::string> old = {
      put_text(h.data, "ミオラ結果_20260510_235959.html"), put_text(h.data, "読み取れませんでした_20260101_000000.html"),
      put_text(h.done, "20260501_100000_予約一覧.csv"), put_text(h.errors, "20260102_000000_予約.pdf")};
  const std::vector<std::string> young = {put_text(h.data, "ミオラ結果_20260511_000000.html"),
                                          put_text(h.done, "20260601_100000_予約一覧.csv")};
  const std::vector<std::string> foreign = {put_text(h.data, "メモ.html"), put_text(h.done, "予約一覧.csv"),
                                            put_text(h.home, "20260101_000000_外.csv")};
  const std::string link = files::join(h.done, "20260101_000000_リンク.csv");
  fs::create_symlink(files::to_path(foreign.back()), files::to_path(link));

  Proc watcher = h.start({"2026-06-10 09:00:00", sorune_exe(), "--watch"}, faketime);
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), kTidied) > 0; }))
      << files::read_all(h.log) << watcher.out();
  for (const std::string& path : old) EXPECT_FALSE(there(path)) << path;
  for (const std::string& path : young) EXPECT_TRUE(there(path)) << path;
  for (const std::string& path : foreign) EXPECT_EQ(files::read_all(path), "x") << path;
  EXPECT_TRUE(fs::is_symlink(files::to_path(link))) << "the link in 済み is neither followed nor removed";
  // A later pass of the same day checks a file and tidies nothing more.
  ScratchHome::put(source_file(kCsv), h.inbox, "予約一覧.csv");
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "実行完了: 予約一覧.csv") > 0; }))
      << files::read_all(h.log);
  const std::vector<std::string> log = h.log_lines();
  ASSERT_EQ(count_containing(log, kTidied), 1u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(log, "2026-06-10 09:00:0" /* the set day and hour */), log.size())
      << files::read_all(h.log);
  EXPECT_EQ(count_containing(log, "（保存期間 30日: 2026-05-11 より前のもの）: 結果ページ 1件、読み取れなかったページ 1件、"
                                  "お知らせ 0件、済み 1件、エラー 1件。残っているいちばん古いもの: 2026-05-11"),
            1u)
      << files::read_all(h.log);
  end_watchers(h, watcher);

  // A setup on a later day tidies that day, once.
  for (int run = 0; run < 2; ++run) {
    RunOutput setup = h.run({"2026-07-01 09:00:00", sorune_exe(), "--setup"}, 60s, faketime);
    ASSERT_EQ(setup.exit, 0) << setup.out;
  }
  EXPECT_FALSE(there(young[0])) << "2026-05-11 is older than 30 days on 2026-07-01";
  EXPECT_TRUE(there(young[1]));
  EXPECT_EQ(count_containing(h.log_lines(), kTidied), 2u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(h.log_lines(), "2026-07-01 09:00:0" /* the set day */), 1u) << files::read_all(h.log);
}

TEST(RetentionE2eTest, ADesktopInASyncedFolderKeepsCheckedFilesInTheDataFolderUntilTheClinicSaysOtherwise) {
  ScratchHome h;
  h.settle_todays_reminder();
  // The desktop is a link into Dropbox, as a desktop moved there would be.
  const std::string synced_desktop = files::join(files::join(h.home, "Dropbox"), "Desktop");
  fs::create_directories(files::to_path(synced_desktop));
  fs::remove(files::to_path(h.desktop));
  fs::create_directory_symlink(files::to_path(synced_desktop), files::to_path(h.desktop));
  const std::string kept = files::join(h.data, "取り込んだファイル");
  const std::string notice = files::join(h.data, "取り込んだファイルの置き場所.html");

  Proc watcher = h.start({"--watch"});
  ScratchHome::put(source_file(kCsv), h.inbox, "予約一覧.csv");
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "実行完了: 予約一覧.csv") > 0; }))
      << files::read_all(h.log) << watcher.out();
  ASSERT_TRUE(eventually([&] { return ScratchHome::names(files::join(kept, "済み")).size() == 1; }));
  EXPECT_FALSE(there(h.done)) << "nothing on the synced desktop";
  ASSERT_TRUE(h.wait_opened(2));
  EXPECT_EQ(h.opened().front(), notice) << "told before the first result";
  EXPECT_NE(files::read_all(notice).find("Dropbox"), std::string::npos);
  const std::string readme = files::read_all(files::join(h.inbox, "このフォルダについて.txt"));
  EXPECT_NE(readme.find("  済み   … " + files::join(kept, "済み")), std::string::npos) << readme;
  EXPECT_EQ(count_containing(h.log_lines(), "Dropbox が同期するフォルダ"), 1u) << files::read_all(h.log);

  // The clinic asks for the desktop: the next file stays there, the readme
  // says so again, and the log says why once.
  const std::string settings = files::join(h.data, "医院設定.json");
  std::string text = files::read_all(settings);
  const std::string off = "\"done_on_desktop\": false";
  ASSERT_NE(text.find(off), std::string::npos);
  files::write_all(settings, text.replace(text.find(off), off.size(), "\"done_on_desktop\": true"));
  ScratchHome::put(source_file(kCsv), h.inbox, "二つ目.csv");
  ASSERT_TRUE(eventually([&] { return ScratchHome::names(h.done).size() == 1; })) << files::read_all(h.log);
  EXPECT_EQ(ScratchHome::names(files::join(kept, "済み")).size(), 1u);
  EXPECT_EQ(files::read_all(files::join(h.inbox, "このフォルダについて.txt")).find("取り込んだファイル"), std::string::npos);
  EXPECT_EQ(count_containing(h.log_lines(), "設定 done_on_desktop により"), 1u) << files::read_all(h.log);
  end_watchers(h, watcher);

  // A restart tells nothing again.
  const std::size_t opened = h.opened().size();
  const std::size_t lines = h.log_lines().size();
  Proc again = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") == 2; }));
  ScratchHome::put(source_file(kCsv), h.inbox, "三つ目.csv");
  ASSERT_TRUE(eventually([&] { return ScratchHome::names(h.done).size() == 2; })) << files::read_all(h.log);
  ASSERT_TRUE(h.wait_opened(opened + 1));
  EXPECT_EQ(h.opened().size(), opened + 1) << "only the result page";
  EXPECT_EQ(count_containing(h.log_lines(), "同期するフォルダ"), 2u) << files::read_all(h.log);
  EXPECT_GT(h.log_lines().size(), lines);
  end_watchers(h, again);
}

}  // namespace
}  // namespace sorune::e2e
