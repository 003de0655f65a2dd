// The state file on a full disk; the full disk is a file-size limit, which
// only POSIX has.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "tests/fixtures/full_disk.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

class DropFolderFullDiskTest : public test_util::WatchFixture {};

TEST_F(DropFolderFullDiskTest, AStateCutShortByAFullDiskKeepsTheOldFileAndLeavesNothing) {
  files::write_all(P().STATE_FILE, "{\"last_run\": \"2026-07-03\"}");
  {
    test_util::FullDisk full(16);
    EXPECT_THROW(update_state(StateChange().set("import_config", "ハクモクレン予約帳.json")), FileError);
  }
  EXPECT_EQ(files::read_all(P().STATE_FILE), "{\"last_run\": \"2026-07-03\"}");
  for (const fs::directory_entry& e : fs::directory_iterator(files::to_path(data()))) {
    EXPECT_NE(e.path().extension(), ".tmp") << files::from_path(e.path());
  }
}

}  // namespace
}  // namespace sorune
