// A full disk in the watch loop: the export is never blamed, stays in the
// drop folder untouched while there is no room, the staff hear of it once,
// and it goes through once room is back. The full disk is a file-size
// limit, which only POSIX has.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "tests/fixtures/full_disk.h"
#include "tests/report/html_probe.h"
#include "tests/watcher/watch_fixture.h"
#include "watcher/no_room_notice.h"
#include "watcher/room_wait.h"
#include "watcher/watch_loop.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// When the file's entry last changed: a rename (a claim, a put-back) moves it.
std::optional<std::pair<long, long>> changed_at(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair<long, long>{st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

class RoomWaitTest : public test_util::WatchFixture {
 protected:
  std::vector<std::string> log_messages() const {
    std::vector<std::string> out;
    for (const std::string& line : test_util::split_lines(log_text())) out.push_back(test_util::log_message(line));
    return out;
  }
  std::size_t count_having(const std::string& text) const {
    const std::vector<std::string> log = log_messages();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; }));
  }
};

TEST_F(RoomWaitTest, FilesWaitUntilTheFailedWriteWouldFit) {
  fs::create_directories(files::to_path(data()));
  const FileFault fault{platform::FileTrouble::disk_full, files::join(data(), "ミオラ結果_x.html"), 200000};
  RoomWait wait;
  EXPECT_FALSE(wait.waiting()) << "no wait before a full disk";
  EXPECT_FALSE(wait.settle());
  EXPECT_TRUE(wait.begin(fault)) << "told when it begins";
  {
    // Room for 100,000 bytes: not for the write that failed.
    test_util::FullDisk full(100000);
    EXPECT_TRUE(wait.waiting());
    EXPECT_TRUE(wait.waiting());
    EXPECT_FALSE(wait.settle());
  }
  EXPECT_FALSE(wait.waiting()) << "room again";
  // No room again at once: still the same wait, not told again.
  EXPECT_FALSE(wait.begin(fault));
  EXPECT_FALSE(wait.waiting());
  EXPECT_TRUE(wait.settle()) << "over, once";
  EXPECT_FALSE(wait.settle());
  EXPECT_TRUE(wait.begin(fault)) << "a new wait is told again";
  // The tries leave nothing behind.
  EXPECT_EQ(names_in(data()), std::vector<std::string>{});
}

TEST_F(RoomWaitTest, AnExportWaitsUntouchedAndGoesThroughOnceRoomIsBack) {
  add_shipped_config();
  ensure_inbox();
  const std::string dropped = drop("tests/import/data/ハクモクレン予約帳_予約一覧.csv", "予約一覧.csv");
  const std::string bytes = files::read_all(dropped);
  const auto before = changed_at(dropped);
  // Room for the log, the state and the notice, not for the result page.
  std::optional<test_util::FullDisk> full;
  full.emplace(40000);
  WatchHooks hooks;
  hooks.port = test_util::free_guard_port();
  hooks.max_passes = 6;
  hooks.now = [] { return test_util::local_time(2026, 7, 6, 7, 0, 0); };
  int polls = 0;
  std::optional<std::pair<long, long>> first_back;
  std::optional<std::pair<long, long>> waiting;
  hooks.sleep = [&](Ms d) {
    if (d != 5s) return;
    ++polls;
    // Three passes without room: the export lies untouched where it was,
    // taken once and put back, and not taken again.
    if (polls == 1) first_back = changed_at(dropped);
    if (polls == 3) {
      waiting = changed_at(dropped);
      full.reset();
    }
  };
  ASSERT_TRUE(watch_main(hooks));
  ASSERT_TRUE(first_back);
  EXPECT_NE(first_back, before) << "taken once";
  EXPECT_EQ(waiting, first_back) << "and not again while there is no room";
  EXPECT_EQ(count_having("ディスクの空きが足りません。次のファイルを書き込めません: "), 1u) << log_text();
  EXPECT_EQ(count_having("実行エラー"), 0u) << log_text();
  EXPECT_EQ(count_having("監視ループでエラー"), 0u) << log_text();
  EXPECT_EQ(count_having("実行完了: 予約一覧.csv"), 1u) << log_text();
  EXPECT_EQ(count_having("ディスクの空きができたため"), 1u) << log_text();
  // The notice and the result, each once (the stand-in browser runs
  // detached, so the two may arrive in either order).
  std::vector<std::string> opened = this->opened(2);
  std::sort(opened.begin(), opened.end());
  ASSERT_EQ(opened.size(), 2u) << testing::PrintToString(opened) << log_text();
  EXPECT_EQ(opened[0], files::join(data(), std::string(NO_ROOM_NOTICE_PAGE)));
  EXPECT_TRUE(probe::has(files::read_all(opened[0]), "ディスクの空きが足りません"));
  EXPECT_TRUE(probe::has(files::read_all(opened[0]), "予約一覧のファイルに問題があるわけではありません"));
  EXPECT_EQ(files::file_name(opened[1]).rfind("ミオラ結果_", 0), 0u) << opened[1];
  EXPECT_FALSE(exists(P().ERROR_DIR));
  const std::vector<std::string> done = names_in(P().DONE_DIR);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(files::read_all(files::join(P().DONE_DIR, done[0])), bytes);
}

}  // namespace
}  // namespace sorune
