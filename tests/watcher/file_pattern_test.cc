// File-name patterns, the drop folder's listing and the newest desktop file.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "watcher/file_pattern.h"
#include "watcher/process.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

// Checks which file names count and which files get picked, from the bare pattern match up to the
// choice of one file. The name tests are plain tables that touch no disk. The ListingTest cases
// create real files in the fixture's desktop and drop folder, then compare the full paths that
// come back. Files that must be ignored are given names or times that would make them win if a
// rule were dropped.
TEST(NameMatchesTest, StarIsAnyRunAndEverythingElseIsLiteral) {
  struct Case {
    const char* pattern;
    const char* name;
    bool ignore_case;
    bool want;
  };
  // The dot rule comes before the star: "*" may stand for nothing, yet "*.csv" still refuses
  // ".csv". In "a.csva.csv" the first ".csv" is not at the end, so the matcher has to go on and
  // let the star take "a.csva".
  const Case cases[] = {
      {"*.csv", "予約一覧.csv", false, true},
      {"*.csv", ".csv", false, false},            // names beginning with a dot never match
      {"*.csv", ".予約.csv", false, false},
      {"*.csv", "予約一覧.csv.bak", false, false},
      {"*.csv", "予約一覧.CSV", false, false},     // letter case counts outside Windows
      {"*.csv", "予約一覧.CSV", true, true},       // and not on Windows
      {"*.xls", "予約一覧.xlsx", false, false},
      {"*.xlsx", "予約一覧.xlsx", false, true},
      {"*.xls", "予約一覧.xlsm", false, false},
      {"*.pdf", "a.pdf", false, true},
      {"*.pdf", "pdf", false, false},
      {"*勤務予定表*.pdf", "勤務予定表.pdf", false, true},  // "*" takes no character too
      {"*勤務予定表*.pdf", "2026年7月_勤務予定表_最新.pdf", false, true},
      {"*勤務予定表*.pdf", "勤務予定.pdf", false, false},
      {"*勤務予定表*.pdf", "勤務予定表.PDF", false, false},
      {"*勤務予定表*.pdf", "勤務予定表.PDF", true, true},
      {"*勤務予定表*.pdf", "勤務予定表勤務予定表.pdf.pdf", false, true},  // backtracking
      {"*.csv", "a.csva.csv", false, true},
      {"*.csv", "", false, false},
      {"*", "", false, true},
      {"a?c", "abc", false, false},  // only "*" is special
      {"a?c", "a?c", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_matches(c.pattern, c.name, c.ignore_case), c.want)
        << c.pattern << " / " << c.name << (c.ignore_case ? " (case ignored)" : "");
  }
}

class ListingTest : public test_util::WatchFixture {};

TEST_F(ListingTest, OnlyFilesOfTheFolderItself) {
  const std::string folder = desktop();
  files::write_all(files::join(folder, "a.pdf"), "x");
  files::write_all(files::join(folder, ".b.pdf"), "x");
  // A folder whose name fits the pattern, to show that the kind of entry is checked and not just
  // the name.
  fs::create_directories(files::to_path(files::join(folder, "folder.pdf")));
  fs::create_directories(files::to_path(files::join(folder, "sub")));
  files::write_all(files::join(folder, "sub/c.pdf"), "x");
  std::vector<std::string> want = {files::join(folder, "a.pdf")};
  // Links need privileges on Windows.
  if (!IS_WIN) {
    fs::create_symlink(files::to_path(files::join(folder, "a.pdf")), files::to_path(files::join(folder, "link.pdf")));
    // A link to a file is listed like a file, but a link whose target does not exist is left out.
    fs::create_symlink(files::to_path(files::join(folder, "gone")), files::to_path(files::join(folder, "dangling.pdf")));
    want.push_back(files::join(folder, "link.pdf"));
  }
  std::vector<std::string> found = list_matching(folder, "*.pdf");
  // A folder's listing order is unspecified, so the result is sorted before comparing; the
  // expected list is already in sorted order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, want);
  // A missing folder gives an empty list, not an exception.
  EXPECT_TRUE(list_matching(files::join(folder, "missing"), "*.pdf").empty());
}

TEST_F(ListingTest, CollectInboxTakesTheKindsInOrder) {
  ensure_inbox();
  // The last three must be left out: a kind that is not taken up, a hidden file and an Excel lock
  // file. "b.XLS" shows that capitals in the extension are accepted.
  for (const char* name : {"d.pdf", "c.xlsx", "b.XLS", "a.csv", "e.xlsm", "f.txt", ".g.csv", "~$c.xlsx"}) {
    drop_text(name, "x");
  }
  // Files already filed in the subfolders must not be picked up a second time.
  files::write_all(files::join(P().DONE_DIR, "old.csv"), "x");
  fs::create_directories(files::to_path(P().ERROR_DIR));
  files::write_all(files::join(P().ERROR_DIR, "old.pdf"), "x");
  auto in = [this](const char* name) { return files::join(P().INBOX, name); };
  // The kind outranks the name: csv, xls, xlsx, xlsm, then pdf, so "e.xlsm" comes before "d.pdf".
  EXPECT_EQ(collect_inbox(), (std::vector<std::string>{in("a.csv"), in("b.XLS"), in("c.xlsx"), in("e.xlsm"), in("d.pdf")}));

  fs::remove_all(files::to_path(P().INBOX));  // a drop folder deleted while the watcher runs
  EXPECT_TRUE(collect_inbox().empty());
}

TEST(ExportNameTest, WhatTheDropFolderTakesUp) {
  struct Case {
    const char* name;
    bool taken;
    const char* as;  // the name it is taken up under
  };
  // In "予約.pdf . " the trailing mix of spaces and dots goes, and the kind is judged by what
  // remains. "..." is stripped down to nothing and refused.
  const Case cases[] = {
      {"予約.csv", true, "予約.csv"},
      {"YOYAKU.PDF", true, "YOYAKU.PDF"},
      {"予約.Xlsm", true, "予約.Xlsm"},
      {"予約.xls", true, "予約.xls"},
      // Windows drops trailing dots and spaces when it opens a file.
      {"予約.csv.", true, "予約.csv"},
      {"予約.pdf . ", true, "予約.pdf"},
      {"~$予約.xlsx", false, "~$予約.xlsx"},  // Excel's lock file
      {".予約.csv", false, ".予約.csv"},
      {"予約.txt", false, "予約.txt"},
      {"予約.csv.bak", false, "予約.csv.bak"},
      {"...", false, ""},
      {"csv", false, "csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_export_name(c.name), c.taken);
    // export_name is checked for refused names as well: it only trims the end and does not say
    // whether the file is taken.
    EXPECT_EQ(export_name(c.name), c.as);
  }
}

TEST_F(ListingTest, NewestTakesTheLatestDesktopFileAndTheFirstListedOnATie) {
  EXPECT_EQ(newest("*勤務予定表*.pdf"), std::nullopt);
  // Sets the time explicitly, counted back from now, so the order does not depend on how fast the
  // files are written or how finely the file system keeps time.
  auto write_at = [&](const std::string& name, int age_seconds) {
    std::string path = files::join(desktop(), name);
    files::write_all(path, "x");
    fs::last_write_time(files::to_path(path), fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
    return path;
  };
  write_at("6月_勤務予定表.pdf", 3600);
  std::string july = write_at("7月_勤務予定表.pdf", 60);
  // Age 0 makes this file, the .bak and the one in the subfolder newer than the valid candidates,
  // so each would be returned if its exclusion failed.
  write_at(".7月_勤務予定表_最新.pdf", 0);  // hidden: never matches
  write_at("8月_勤務予定表.pdf.bak", 0);
  // Letter case never counts: an export of capitals is a PDF too.
  const std::string capitals = write_at("勤務予定表.PDF", 30);
  fs::create_directories(files::to_path(files::join(desktop(), "sorune_取込")));
  write_at("sorune_取込/9月_勤務予定表.pdf", 0);  // the desktop itself only
  // The candidates are 3600, 60 and 30 seconds old, so the one in capitals wins; once it is
  // removed, the July file at 60 is next.
  EXPECT_EQ(newest("*勤務予定表*.pdf"), capitals);
  fs::remove(files::to_path(capitals));
  EXPECT_EQ(newest("*勤務予定表*.pdf"), july);

  // Equal times: the first in the folder's own listing order.
  fs::file_time_type same = fs::file_time_type::clock::now();
  std::vector<std::string> listed = list_matching(desktop(), "*勤務予定表*.pdf");
  // Only the June and July files are left. With fewer than two the tie below would prove nothing.
  ASSERT_EQ(listed.size(), 2u);
  for (const std::string& path : listed) fs::last_write_time(files::to_path(path), same);
  // Only a strictly later time may replace the current best; accepting an equal one would return
  // the last file listed.
  EXPECT_EQ(newest("*勤務予定表*.pdf"), listed.front());
}

}  // namespace
}  // namespace sorune
