// Names from outside on the result page of the real watcher: a
// bidirectional control in a file name shows as the text "\u202E" and
// cannot reverse the name or the page around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

TEST(BidiNames, ARightToLeftOverrideInFileNamesShowsNeutralised) {
  const std::string rlo = "\xE2\x80\xAE";
  ScratchHome h;
  ScratchHome::put(source_file(kShift), h.desktop, "勤務予定表" + rlo + "_7月.pdf");
  h.settle_todays_reminder();
  Proc watcher = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }));
  ScratchHome::put(source_file(kPdf), h.inbox, "予約" + rlo + "fdp.exe.pdf");
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "実行完了: ") == 1; })) << files::read_all(h.log);

  const std::vector<std::string> pages = h.pages("ミオラ結果_");
  ASSERT_EQ(pages.size(), 1u);
  const std::string page = files::read_all(pages[0]);
  EXPECT_EQ(page.find(rlo), std::string::npos);
  EXPECT_NE(page.find("予約一覧: 予約\\u202Efdp.exe.pdf"), std::string::npos);
  EXPECT_NE(page.find("シフト表: 勤務予定表\\u202E_7月.pdf"), std::string::npos);
}

}  // namespace
}  // namespace sorune::e2e
