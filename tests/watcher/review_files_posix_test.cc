// The review's files where only POSIX shows the case: a FIFO in the marks
// file's place (opening it would wait for a writer for ever), and two checks
// recording their days at once, made to meet inside the history's lock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "common/files.h"
#include "platform/file_lock.h"
#include "watcher/check_history.h"
#include "watcher/marks_file.h"
#include "tests/fixtures/lock_waiters.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using test_util::local_time;

class ReviewFilesPosixTest : public test_util::WatchFixture {
 protected:
  void SetUp() override {
    WatchFixture::SetUp();
    fs::create_directories(files::to_path(data()));
  }
};

TEST_F(ReviewFilesPosixTest, AFifoInTheMarksFilesPlaceIsNamedNotWaitedFor) {
  const std::string path = files::join(data(), MARKS_FILE_NAME);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const MarksRead r = read_marks(path);
  EXPECT_EQ(r.problem, "ふつうのファイルではありません（同じ名前のフォルダなどが置かれています）");
  EXPECT_TRUE(r.marks.empty());
}

TEST_F(ReviewFilesPosixTest, TwoChecksRecordingAtOnceLoseNoDay) {
  const auto t1 = local_time(2026, 7, 6, 8, 0, 0), t2 = local_time(2026, 7, 6, 8, 0, 5);
  const std::string lock_path = files::join(data(), HISTORY_LOCK_NAME);
  // The first check's turn: the lock taken and the (missing) file read.
  std::optional<platform::FileLock> turn(std::in_place, lock_path, platform::LockWait::until_free);
  ASSERT_TRUE(turn->held());
  if (!test_util::lock_waiters(lock_path)) GTEST_SKIP() << "no /proc/locks to see a waiting record in";

  std::atomic<bool> second_done{false};
  std::thread second([&] {
    record_check(data(), day_records({}, {"令和8.07.07"}, log_time_text(t2), "b.html"), t2);
    second_done = true;
  });
  const bool met = test_util::wait_for_lock_waiters(lock_path, 1, [&] { return second_done.load(); });
  const bool second_waited = !second_done;
  files::write_all(files::join(data(), HISTORY_FILE_NAME),
                   history_text(day_records({}, {"令和8.07.06"}, log_time_text(t1), "a.html")));
  turn.reset();
  second.join();

  EXPECT_TRUE(met);
  EXPECT_TRUE(second_waited) << "the second record went ahead inside the first one's turn";
  const CheckHistory h = read_history(data(), t2);
  EXPECT_EQ(h.count("令和8.07.06"), 1u) << files::read_all(files::join(data(), HISTORY_FILE_NAME));
  EXPECT_EQ(h.count("令和8.07.07"), 1u) << files::read_all(files::join(data(), HISTORY_FILE_NAME));
}

}  // namespace
}  // namespace sorune
