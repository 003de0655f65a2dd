// The daily tidy over real folders of a scratch home: what it deletes, what
// it leaves (younger files, other names, links, folders, what lies outside),
// its one line a day and the file it cannot delete, logged once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/watcher/watch_fixture.h"
#include "watcher/retention.h"

namespace sorune {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

class RetentionFolderTest : public test_util::WatchFixture {
 protected:
  std::string put(const std::string& folder, const std::string& name) {
    fs::create_directories(files::to_path(folder));
    const std::string path = files::join(folder, name);
    files::write_all(path, "x");
    return path;
  }
  // The file's modification time set to noon of a local day.
  static void written_on(const std::string& path, int y, int m, int d) {
    const auto t = test_util::local_time(y, m, d, 12, 0, 0);
    fs::last_write_time(files::to_path(path), std::chrono::file_clock::from_sys(t));
  }
  // Runs the day's tidy against the state file, as a setup does.
  void tidy(year_month_day today, std::optional<int> keep_days) {
    const Json state = load_state();
    tidy_if_due(P(), today, keep_days, state, [&](const StateChange& c) { update_state(c, state); });
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& line : test_util::split_lines(log_text())) out.push_back(test_util::log_message(line));
    return out;
  }
};

TEST_F(RetentionFolderTest, DeletesOnlyOldFilesOfItsOwnNamesAndNeverThroughALink) {
  ensure_inbox();
  const std::string base = data();
  // 90 days on 2026-07-01: 2026-04-02 is kept, 2026-04-01 goes.
  const std::vector<std::string> old = {
      put(base, "ミオラ結果_20260401_235959.html"),     put(base, "ミオラ結果_20250101_080000_2.html"),
      put(base, "読み取れませんでした_20260301_090000.html"), put(P().DONE_DIR, "20260401_100000_予約一覧.csv"),
      put(P().DONE_DIR, "20260101_100000_2_予約一覧.csv"), put(P().ERROR_DIR, "20260115_100000_予約.pdf"),
  };
  const std::string reminder = put(base, "ミオラお知らせ.html");
  written_on(reminder, 2026, 3, 31);
  const std::vector<std::string> kept = {
      put(base, "ミオラ結果_20260402_000000.html"), put(base, "ミオラ結果_メモ.html"), put(base, "メモ.html"),
      put(base, "医院設定_前回.json"), put(P().DONE_DIR, "20260402_000000_予約一覧.csv"),
      put(P().DONE_DIR, "予約一覧.csv"), put(P().INBOX, "20260101_100000_落とした.csv"),
      put(files::join(P().DONE_DIR, "20260101_100000_分けた"), "20260101_100000_中.csv"),
      put(files::join(base, "取り込み設定"), "20260101_100000_設定.json"),
  };
  const std::string young_notice = put(base, "開いたままのファイル.html");
  // A link of sorune's name in 済み, to a file outside (old by its name and
  // its time): neither it nor its target goes.
  const std::string outside = put(home(), "20260101_100000_外.csv");
  written_on(outside, 2026, 1, 1);
  const std::string link = files::join(P().DONE_DIR, "20260101_100000_リンク.csv");
  fs::create_symlink(files::to_path(outside), files::to_path(link));
  const std::string dir_link = files::join(P().ERROR_DIR, "20260101_100000_フォルダ");
  fs::create_directory_symlink(files::to_path(home()), files::to_path(dir_link));

  tidy(2026y / July / 1d, 90);

  for (const std::string& path : old) EXPECT_FALSE(fs::exists(files::to_path(path))) << path;
  EXPECT_FALSE(fs::exists(files::to_path(reminder)));
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(files::to_path(path))) << path;
  EXPECT_TRUE(fs::exists(files::to_path(young_notice)));
  EXPECT_TRUE(fs::is_symlink(files::to_path(link)));
  EXPECT_TRUE(fs::is_symlink(files::to_path(dir_link)));
  EXPECT_EQ(files::read_all(outside), "x");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "古いファイルを片付けました（保存期間 90日: 2026-04-02 より前のもの）: 結果ページ 2件、"
                            "読み取れなかったページ 1件、お知らせ 1件、済み 2件、エラー 1件。残っているいちばん古いもの: 2026-04-02"});

  // Once a day: a second pass the same day does nothing, not even a line.
  put(base, "ミオラ結果_20260101_000000.html");
  tidy(2026y / July / 1d, 90);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_TRUE(fs::exists(files::to_path(files::join(base, "ミオラ結果_20260101_000000.html"))));
  // The next day it goes, with the files of 2026-04-02.
  tidy(2026y / July / 2d, 90);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].rfind("古いファイルを片付けました（保存期間 90日: 2026-04-03 より前のもの）: 結果ページ 2件、"
                                "読み取れなかったページ 0件、お知らせ 0件、済み 1件、エラー 0件。",
                                0),
            0u)
      << messages()[1];
}

TEST_F(RetentionFolderTest, ZeroKeepsEverythingAndUnusableSettingsDeleteNothing) {
  ensure_inbox();
  // Nothing of sorune's own yet (a first setup): nothing to say.
  tidy(2026y / June / 30d, 90);
  EXPECT_FALSE(exists(P().LOG_FILE));
  EXPECT_EQ(load_state()[std::string(TIDIED_KEY)], "2026-06-30");
  const std::string page = put(data(), "ミオラ結果_20200101_000000.html");
  const std::string filed = put(P().DONE_DIR, "20200101_000000_予約一覧.csv");
  tidy(2026y / July / 1d, 0);
  tidy(2026y / July / 2d, std::nullopt);
  EXPECT_TRUE(fs::exists(files::to_path(page)));
  EXPECT_TRUE(fs::exists(files::to_path(filed)));
  const std::vector<std::string> log = messages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "古いファイルの片付け: 保存期間（keep_days）が 0 のため、何も消さずに残します");
  EXPECT_EQ(log[1].rfind("医院設定.json を使えないため、今日は古いファイルを片付けません", 0), 0u) << log[1];
}

TEST_F(RetentionFolderTest, AFileThatCannotBeDeletedIsLoggedOnceAndLeft) {
  if (::geteuid() == 0) GTEST_SKIP() << "root deletes from a read-only folder";
  ensure_inbox();
  const std::string stuck = put(P().ERROR_DIR, "20200101_000000_予約.pdf");
  ASSERT_EQ(::chmod(files::to_path(P().ERROR_DIR).c_str(), 0500), 0);
  tidy(2026y / July / 1d, 90);
  tidy(2026y / July / 2d, 90);
  ASSERT_EQ(::chmod(files::to_path(P().ERROR_DIR).c_str(), 0700), 0);
  EXPECT_TRUE(fs::exists(files::to_path(stuck)));
  const std::vector<std::string> log = messages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("消せなかったもの 1件（"), std::string::npos) << log[0];
  EXPECT_EQ(log[0].find("予約.pdf"), std::string::npos) << "no file's name: " << log[0];
  EXPECT_EQ(log[1].find("消せなかった"), std::string::npos) << "said once: " << log[1];
  EXPECT_NE(log[1].find("残っているいちばん古いもの: 2020-01-01"), std::string::npos) << log[1];
  // Once it can go, it goes and is forgotten.
  tidy(2026y / July / 3d, 90);
  EXPECT_FALSE(fs::exists(files::to_path(stuck)));
  EXPECT_EQ(load_state()[std::string(UNDELETABLE_KEY)], Json::array());
}

}  // namespace
}  // namespace sorune
