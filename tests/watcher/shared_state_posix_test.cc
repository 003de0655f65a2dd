// Two saves of the watcher state at once, made to meet inside the lock: one
// holds its turn (the file read, its change not yet written) until the
// other is seen waiting for the lock on Linux's /proc/locks; neither entry
// is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/files.h"
#include "platform/file_lock.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_state.h"
#include "tests/fixtures/lock_waiters.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

class SharedStatePosixTest : public test_util::WatchFixture {};

TEST_F(SharedStatePosixTest, TwoSavesAtOnceLoseNoEntry) {
  fs::create_directories(files::to_path(data()));
  files::write_all(P().STATE_FILE, R"({"import_config": "うちの予約.json"})");
  const std::string lock_path = files::join(P().BASE, STATE_LOCK_NAME);

  // The first saver's turn, as update_state takes it: the lock, then the
  // file read.
  std::optional<platform::FileLock> turn(std::in_place, lock_path, platform::LockWait::until_free);
  ASSERT_TRUE(turn->held());
  if (!test_util::lock_waiters(lock_path)) GTEST_SKIP() << "no /proc/locks to see a waiting save in";
  Json first = load_state();

  // The second saver, with a handle of its own.
  std::atomic<bool> second_done{false};
  std::thread second([&] {
    update_state(remember_unmoved("B.csv", {20, 2}));
    second_done = true;
  });
  // A save that did not wait has written B already; one that waits is seen
  // waiting. Either way the first saver writes only now.
  const bool met = test_util::wait_for_lock_waiters(lock_path, 1, [&] { return second_done.load(); });
  const bool second_waited = !second_done;
  remember_unmoved("A.csv", {10, 1}).apply_to(first);
  write_state_file(first);
  turn.reset();
  second.join();

  EXPECT_TRUE(met);
  EXPECT_TRUE(second_waited) << "the second save went ahead inside the first one's turn";
  const Json state = load_state();
  EXPECT_EQ(state.value("import_config", ""), "うちの予約.json");
  EXPECT_TRUE(is_unmoved(state, "A.csv", {10, 1})) << files::read_all(P().STATE_FILE);
  EXPECT_TRUE(is_unmoved(state, "B.csv", {20, 2})) << files::read_all(P().STATE_FILE);
}

}  // namespace
}  // namespace sorune
