// `sorune --watch` started at 08:00 on Monday 1 June 2026 by Debian's
// faketime: the watcher takes its clock from the C library, which
// libfaketime sets, so the morning reminder of that day opens.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

TEST(RemindE2eTest, FaketimeAtEightOnFirstOfJuneOpensTheJuneReminder) {
  const std::string faketime = fake_clock_exe();
  if (faketime.empty()) {
    GTEST_SKIP() << "faketime is not installed (Debian: apt-get install faketime, or scripts/install-deps.sh); "
                    "the morning reminder is not tried at a set time";
  }
  ScratchHome h;
#if defined(__SANITIZE_ADDRESS__)
  // libfaketime is preloaded ahead of the sanitizer's runtime.
  h.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
#endif
  Proc watcher = h.start({"2026-06-01 08:00:00", sorune_exe(), "--watch"}, faketime);

  const std::string line = "お知らせ表示: 4か月先まで（2026-06-01 〜 2026-10-01）";
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), line) > 0; }))
      << files::read_all(h.log) << watcher.out();
  const std::string page = files::join(h.data, "ミオラお知らせ.html");
  ASSERT_TRUE(h.wait_opened(1));
  // Some passes later the day is settled: nothing more opens.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(h.opened(), std::vector<std::string>{page});

  const std::vector<std::string> log = h.log_lines();
  ASSERT_EQ(log.size(), 2u) << files::read_all(h.log);
  EXPECT_EQ(log[0].rfind("2026-06-01 08:00:", 0), 0u) << "the start entry has the set time: " << log[0];
  EXPECT_EQ(log[1].rfind("2026-06-01 08:00:", 0), 0u) << log[1];
  EXPECT_EQ(log[1].substr(20), line);
  // The day's tidy (nothing to tidy in a new home) comes first at the end of
  // the pass, then the reminder.
  EXPECT_EQ(files::read_all(h.state), "{\"tidied\": \"2026-06-01\", \"remind_2026-06-01\": true}");

  const std::string bytes = files::read_all(page);
  EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(bytes.find("今日は「4か月先まで」をチェック 🦷"), std::string::npos);
  EXPECT_NE(bytes.find("📅 期間: 2026/06/01（月） 〜 2026/10/01（木）"), std::string::npos);
  EXPECT_NE(bytes.find("<b>「sorune_取込」フォルダ</b> に保存"), std::string::npos);
  EXPECT_NE(bytes.find("src=\"data:image/"), std::string::npos) << "the mascot from the bundle";

  // The watcher runs until it is ended from outside (the clock's stand-in
  // became the watcher itself).
  const std::vector<pid_t> sorune = h.live_processes();
  ASSERT_EQ(sorune.size(), 1u);
  ::kill(sorune.front(), SIGTERM);
  watcher.wait(10s);
  EXPECT_FALSE(watcher.running()) << "the watcher did not end";
  EXPECT_TRUE(eventually([&] { return h.live_processes().empty(); }, 10s));
}

}  // namespace
}  // namespace sorune::e2e
