/*
 * Checks the decisions behind the daily tidy without touching a disk: which day a file name stands
 * for, how the log line words a report, and where filed exports go. Names, reports and settings
 * are passed in as plain values, and the returned days, text and paths are compared. No test needs
 * a fixture or the real date, since today is an argument.
 */
#include "watcher/retention.h"

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"

#include "watcher/filing_place.h"

namespace sorune {
namespace {

using namespace std::chrono;

// Only sorune's own names give a day: the stamp where it belongs, a date
// and time that exist, and nothing else around them.
TEST(RetentionTest, NamesOfSorunesOwnPatterns) {
  // One name with the day expected from each of the two readers; nullopt means the name is not
  // theirs, so it gives no day to judge its age by.
  struct Case {
    std::string name;
    std::optional<year_month_day> page;   // as a result page
    std::optional<year_month_day> filed;  // as a filed export
  } cases[] = {
      {"ミオラ結果_20260704_083015.html", 2026y / July / 4d, std::nullopt},
      {"ミオラ結果_20260704_083015_2.html", 2026y / July / 4d, std::nullopt},
      {"ミオラ結果_20260704_083015_.html", std::nullopt, std::nullopt},
      {"ミオラ結果_20260704_083015_x.html", std::nullopt, std::nullopt},
      {"ミオラ結果_20260704_083015.htm", std::nullopt, std::nullopt},
      {"ミオラ結果_20260704_083015.html.bak", std::nullopt, std::nullopt},
      {"ミオラ結果_20260230_083015.html", std::nullopt, std::nullopt},
      {"ミオラ結果_20260704_246015.html", std::nullopt, std::nullopt},
      {"ミオラ結果_2026074_083015.html", std::nullopt, std::nullopt},
      {"ミオラ結果_メモ.html", std::nullopt, std::nullopt},
      {"コピー ミオラ結果_20260704_083015.html", std::nullopt, std::nullopt},
      {"20260704_083015_予約一覧.csv", std::nullopt, 2026y / July / 4d},
      {"20260704_083015_2_予約一覧.csv", std::nullopt, 2026y / July / 4d},
      {"20280229_000000_a", std::nullopt, 2028y / February / 29d},
      {"20270229_000000_a", std::nullopt, std::nullopt},
      {"20260704_083015_", std::nullopt, std::nullopt},
      {"20260704_083015予約一覧.csv", std::nullopt, std::nullopt},
      {"20260704-083015_予約一覧.csv", std::nullopt, std::nullopt},
      {"予約一覧.csv", std::nullopt, std::nullopt},
      {"２０２６0704_083015_予約一覧.csv", std::nullopt, std::nullopt},
  };
  // Every name goes through both readers, so a result page must not pass as a filed export, nor
  // the other way round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page_day(c.name, "ミオラ結果_"), c.page);
    EXPECT_EQ(filed_day(c.name), c.filed);
  }
  EXPECT_EQ(page_day("読み取れませんでした_20260101_000000.html", "読み取れませんでした_"), 2026y / January / 1d);
  // The same name as above gives no day under another prefix, which keeps the two kinds of page
  // apart in the counts.
  EXPECT_EQ(page_day("読み取れませんでした_20260101_000000.html", "ミオラ結果_"), std::nullopt);
}

// The line names counts and days only.
TEST(RetentionTest, TheLineCountsEachKindAndNamesTheOldestDayKept) {
  TidyReport r;
  // The counts stand in the order the line names them: result pages, unreadable pages, notices,
  // 済み, エラー.
  r.deleted = {3, 1, 1, 4, 0};
  r.oldest_kept = 2026y / April / 3d;
  // 90 days back from 2026-07-01 is 2026-04-02 (30 to June 1, 31 to May 1, 29 more). That day
  // itself is still kept, as the line says "before" it.
  EXPECT_EQ(tidy_line(r, 2026y / July / 1d, 90),
            "古いファイルを片付けました（保存期間 90日: 2026-04-02 より前のもの）: 結果ページ 3件、読み取れなかったページ 1件、"
            "お知らせ 1件、済み 4件、エラー 0件。残っているいちばん古いもの: 2026-04-03");
  // With no oldest day the line says that nothing is left, instead of naming a date.
  r.oldest_kept.reset();
  r.newly_undeletable = 2;
  // permission_denied is EACCES, number 13, which the line has to show.
  r.first_failure = std::make_error_code(std::errc::permission_denied);
  const std::string line = tidy_line(r, 2026y / July / 1d, 30);
  EXPECT_NE(line.find("（保存期間 30日: 2026-06-01 より前のもの）"), std::string::npos) << line;
  EXPECT_NE(line.find("残っているものはありません。消せなかったもの 2件（"), std::string::npos) << line;
  EXPECT_NE(line.find("エラー番号 13"), std::string::npos) << line;
}

// The filing place: the data folder's only for a synced drop folder whose
// clinic did not ask for the desktop.
TEST(RetentionTest, FilingPlaceFollowsTheSyncAndTheSetting) {
  const std::optional<SyncedFolder> synced = SyncedFolder{"OneDrive", "/h/OneDrive"};
  struct Case {
    const char* what;
    std::optional<SyncedFolder> synced;
    bool done_on_desktop;
    bool in_data;
  } cases[] = {
      {"not synced", std::nullopt, false, false},
      {"not synced, desktop asked for", std::nullopt, true, false},
      {"synced", synced, false, true},
      {"synced, desktop asked for", synced, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string inbox = files::join("h", "sorune_取込");
    const std::string filed = files::join(files::join("h", "sorune"), "取り込んだファイル");
    // The paths are only put together and compared as text, so no such folders need to exist.
    const FilingPlace f = filing_place(inbox, files::join("h", "sorune"), c.synced, c.done_on_desktop);
    EXPECT_EQ(f.in_data_folder, c.in_data);
    // Not in the data folder, this is 済み directly under the drop folder; in it, 済み lies one level
    // deeper, under 取り込んだファイル.
    EXPECT_EQ(f.done_dir, files::join(c.in_data ? filed : inbox, "済み"));
    EXPECT_EQ(f.error_dir, files::join(c.in_data ? filed : inbox, "エラー"));
  }
}

}  // namespace
}  // namespace sorune
