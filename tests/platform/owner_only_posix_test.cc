// Folders and files for their user only, whatever the umask: what the
// platform makes (folders, flushed files, appended files, reserved names,
// the lock) and what restrict_to_owner narrows, never through a link.
#include "platform/owner_only.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "common/files.h"
#include "platform/file_lock.h"
#include "platform/file_move.h"
#include "platform/file_write.h"
#include "tests/fixtures/owner_modes.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

namespace fs = std::filesystem;
using test_util::TempDir;

using test_util::mode_of;
using test_util::ScopedUmask;

// chmod ignores the umask, so the file gets exactly this mode, where a mode passed at creation
// would be masked. A failed ASSERT here leaves only this helper; the calling test runs on.
void set_mode(const std::string& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

TEST(OwnerOnlyTest, WhatThePlatformMakesIsForItsUserWhateverTheUmask) {
  // 0277 takes even the owner's write bit: the mode is set again after.
  for (mode_t mask : {mode_t{022}, mode_t{000}, mode_t{002}, mode_t{077}, mode_t{0277}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    TempDir dir;
    // A mode that differs from 0700, so the check below can tell an untouched folder from a
    // narrowed one.
    set_mode(dir.str(), 0755);
    // Set after the folder is made: under 0277 a mkdir asking for 0700 would give 0500, and
    // nothing could be created inside. Declared after dir, it is also destroyed before dir.
    ScopedUmask scoped(mask);

    std::error_code ec;
    // Three missing levels in one call. Each is checked on its own, since a version that set only
    // the last folder's mode would leave the upper two to the umask.
    make_owner_folders(dir.sub("データ/取り込み設定/下"), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(mode_of(dir.sub("データ")), 0700u);
    EXPECT_EQ(mode_of(dir.sub("データ/取り込み設定")), 0700u);
    EXPECT_EQ(mode_of(dir.sub("データ/取り込み設定/下")), 0700u);
    EXPECT_EQ(mode_of(dir.str()), 0755u) << "a folder that stood there is left as it is";

    // The return values differ in sense: write_flushed and append_once give something true on
    // failure, create_new_file gives true on success.
    ASSERT_FALSE(write_flushed(dir.sub("データ/ページ.html"), "<html></html>"));
    ASSERT_FALSE(append_once(dir.sub("データ/記録.txt"), "一行目\n"));
    ASSERT_TRUE(create_new_file(dir.sub("データ/予約済み.html")));
    { FileLock lock(dir.sub("データ/見張り.lock")); }
    // Replacing a file an earlier version left open to others.
    ASSERT_FALSE(write_flushed(dir.sub("データ/状態.json"), "{\"古い\": 1}"));
    // Opened to others by hand, so the write_all that follows has to end at 0600 for an existing
    // file and not just for a new one.
    set_mode(dir.sub("データ/状態.json"), 0644);
    files::write_all(dir.sub("データ/状態.json"), "{}");
    for (const char* name : {"ページ.html", "記録.txt", "予約済み.html", "見張り.lock", "状態.json"}) {
      EXPECT_EQ(mode_of(dir.sub(std::string("データ/") + name)), 0600u) << name;
    }
  }
}

TEST(OwnerOnlyTest, MakingFoldersFailsOnlyWhenAFileStandsInTheWay) {
  TempDir dir;
  std::error_code ec;
  // The same ec serves all three calls, so this one must leave it clear for the check to mean
  // anything.
  make_owner_folders(dir.str(), ec);
  EXPECT_FALSE(ec) << "an existing folder is fine";
  files::write_all(dir.sub("ファイル"), "x");
  make_owner_folders(dir.sub("ファイル"), ec);
  EXPECT_TRUE(ec);
  // Here the file stands in the middle of the path, above it was the last part; both must report
  // an error and leave the file's content alone.
  make_owner_folders(dir.sub("ファイル/下"), ec);
  EXPECT_TRUE(ec);
  EXPECT_EQ(files::read_all(dir.sub("ファイル")), "x");
}

TEST(OwnerOnlyTest, RestrictNarrowsOnlyFilesAndFoldersOthersMayUseAndNeverFollowsALink) {
  struct Case {
    const char* what;
    char kind;          // 'f' file, 'd' folder, 'l' link to a file, 'p' FIFO, '-' nothing
    mode_t before;
    // The expected return value: true only where the mode was narrowed.
    bool changed;
    mode_t after;       // of the entry itself (of the link's target for 'l')
  };
  // The 0400 row shows that narrowing takes bits away from others and never adds the owner's write
  // bit. In the last row 07777 is what mode_of is expected to give for a path with no entry.
  const Case cases[] = {
      {"a page of an earlier version", 'f', 0644, true, 0600},
      {"a file only the group may read", 'f', 0640, true, 0600},
      {"a file already private", 'f', 0600, false, 0600},
      {"a read-only private file keeps its mode", 'f', 0400, false, 0400},
      {"a folder of an earlier version", 'd', 0755, true, 0700},
      {"a folder open to the group", 'd', 0770, true, 0700},
      {"a folder already private", 'd', 0700, false, 0700},
      {"a link to an open file elsewhere", 'l', 0644, false, 0644},
      {"a FIFO", 'p', 0644, false, 0644},
      {"nothing there", '-', 0, false, 07777},
  };
  // mkfifo passes its mode through the umask; with 0 the FIFO gets the mode of the table.
  ScopedUmask none(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.sub("項目");
    const std::string outside = dir.sub("よそのファイル");
    // The path whose mode is checked afterwards. For a link it becomes the target, because a chmod
    // that followed the link would show there.
    std::string watched = path;
    switch (c.kind) {
      case 'f':
        files::write_all(path, "中身");
        set_mode(path, c.before);
        break;
      case 'd':
        fs::create_directory(files::to_path(path));
        set_mode(path, c.before);
        break;
      case 'l':
        files::write_all(outside, "よその中身");
        set_mode(outside, c.before);
        fs::create_symlink(files::to_path(outside), files::to_path(path));
        watched = outside;
        break;
      case 'p':
        ASSERT_EQ(::mkfifo(path.c_str(), c.before), 0);
        break;
    }
    EXPECT_EQ(restrict_to_owner(path), c.changed);
    EXPECT_EQ(mode_of(watched), c.after);
    // Holds for each row: narrowed entries are now private, and the others were left alone the
    // first time too.
    EXPECT_FALSE(restrict_to_owner(path)) << "a second call has nothing left to do";
  }
}

TEST(OwnerOnlyTest, AppendingNarrowsAnOlderOpenFileAndKeepsWhatItHeld) {
  TempDir dir;
  ScopedUmask none(0);
  const std::string log = dir.sub("watch_log.txt");
  {
    // Written with plain stdio, so the file does not start out with the mode the platform's own
    // writers give.
    std::FILE* f = std::fopen(log.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("前からの行\n", f);
    std::fclose(f);
  }
  set_mode(log, 0644);
  ASSERT_FALSE(append_once(log, "新しい行\n"));
  EXPECT_EQ(files::read_all(log), "前からの行\n新しい行\n");
  EXPECT_EQ(mode_of(log), 0600u);
}

TEST(OwnerOnlyTest, AFlushedWriteNeverGoesThroughALink) {
  TempDir dir;
  files::write_all(dir.sub("よそ"), "よその中身");
  fs::create_symlink(files::to_path(dir.sub("よそ")), files::to_path(dir.sub("リンク")));
  // True means an error: the write is refused. The two checks after it rule out both ways of going
  // wrong, writing into the target and replacing the link by a file.
  EXPECT_TRUE(write_flushed(dir.sub("リンク"), "上書き"));
  EXPECT_EQ(files::read_all(dir.sub("よそ")), "よその中身");
  EXPECT_TRUE(fs::is_symlink(files::to_path(dir.sub("リンク"))));
}

}  // namespace
}  // namespace sorune::platform
