// The file lock: one holder per file, whoever asks, released with its
// holder; the file made when missing and kept as it is; and the failures
// that are not another holder.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

namespace fs = std::filesystem;
using test_util::TempDir;

TEST(FileLockTest, OneHolderPerFileReleasedWithItsHolder) {
  TempDir dir;
  const std::string path = dir.sub("見張り.lock");
  {
    FileLock first(path);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(files::exists(path));
    FileLock second(path);
    EXPECT_FALSE(second.held());
    // Another file beside it is another lock.
    EXPECT_TRUE(FileLock(dir.sub("other.lock")).held());
  }
  EXPECT_TRUE(files::exists(path));
  EXPECT_TRUE(FileLock(path).held());
  // Waiting for a free file is no wait at all.
  EXPECT_TRUE(FileLock(path, LockWait::until_free).held());
}

TEST(FileLockTest, AnExistingFileServesAsItIsEvenReadOnly) {
  TempDir dir;
  const std::string path = dir.sub("x.lock");
  files::write_all(path, "前の中身");
  fs::permissions(files::to_path(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  {
    FileLock lock(path);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(FileLock(path).held());
  }
  EXPECT_EQ(files::read_all(path), "前の中身");
  // Windows removes no read-only file.
  fs::permissions(files::to_path(path), fs::perms::owner_write, fs::perm_options::add);
}

TEST(FileLockTest, WhatCannotBeLockedThrows) {
  TempDir dir;
  fs::create_directories(files::to_path(dir.sub("folder.lock")));
  for (const std::string& path : {dir.sub("無いフォルダ/x.lock"), dir.sub("folder.lock")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(FileLock{path}, std::system_error);
  }
  EXPECT_FALSE(files::exists(dir.sub("無いフォルダ")));
}

// Shared holders go together, and keep out one that would hold the lock
// alone, as one alone keeps them out.
TEST(FileLockTest, SharedHoldersGoTogetherAndKeepOutOneAlone) {
  TempDir dir;
  const std::string path = dir.sub("チェック中.lock");
  {
    FileLock first(path, LockWait::try_once, LockShare::shared);
    FileLock second(path, LockWait::try_once, LockShare::shared);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(second.held());
    EXPECT_FALSE(FileLock(path).held()) << "alone, while shared";
  }
  {
    FileLock alone(path);
    ASSERT_TRUE(alone.held());
    EXPECT_FALSE(FileLock(path, LockWait::try_once, LockShare::shared).held()) << "shared, while alone";
  }
  EXPECT_TRUE(FileLock(path, LockWait::until_free, LockShare::shared).held());
  EXPECT_TRUE(FileLock(path).held());
}

}  // namespace
}  // namespace sorune::platform
