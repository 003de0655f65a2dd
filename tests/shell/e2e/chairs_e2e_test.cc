// An import configuration whose chair names are not the clinic's: the
// watcher's page says which chairs it could not place, instead of showing an
// empty dashboard without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

constexpr const char* kTitle = "医院設定にないチェアの予約が 5 件あります（全 5 件中）";

struct ChairCase {
  const char* what;
  bool empty_chair_map;  // else the shipped map onto the default chairs
  bool notice;
};

class ChairsE2eTest : public ::testing::TestWithParam<ChairCase> {};

TEST_P(ChairsE2eTest, ThePageNamesTheChairsTheSettingsDoNotKnow) {
  const ChairCase& c = GetParam();
  ScratchHome h;
  h.settle_todays_reminder();
  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  // The shipped configuration, saved as the import screen saves it with
  // the chair map left empty: the export's unit names are used as they are.
  const std::string config_path = h.data + "/取り込み設定/ハクモクレン予約帳.json";
  Json config = json::parse(files::read_all(source_file("resources/取り込み設定/ハクモクレン予約帳.json")));
  if (c.empty_chair_map) config["chair_map"] = Json::object();
  files::write_all(config_path, config.dump(2));

  Proc watcher = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }));
  ScratchHome::put(source_file(kCsv), h.inbox, "予約一覧.csv");
  ASSERT_TRUE(h.wait_opened(1)) << files::read_all(h.log);
  const std::string page = files::read_all(h.opened().back());
  ASSERT_NE(page.find("🗂️ 予約 5件"), std::string::npos) << files::read_all(h.log);

  EXPECT_EQ(page.find(kTitle) != std::string::npos, c.notice);
  // Every unit value with its bookings, most first, then by name.
  const std::string chairs = "・「ユニット1」 2 件<br>・「ユニット3」 1 件<br>・「ユニット9」 1 件<br>・「相談室1」 1 件<br>";
  EXPECT_EQ(page.find(chairs) != std::string::npos, c.notice);
  // The screens lie beside the page, in the data folder.
  for (const char* link : {"<a href=\"sorune設定画面.html\"", "<a href=\"取り込み設定画面.html\""}) {
    EXPECT_EQ(page.find(link) != std::string::npos, c.notice) << link;
  }
  // The notice comes before the page's own content.
  if (c.notice) {
    EXPECT_LT(page.find(kTitle), page.find("🗂️ 予約 5件"));
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, ChairsE2eTest,
                         ::testing::Values(ChairCase{"EmptyChairMap", true, true},
                                           ChairCase{"ShippedChairMap", false, false}),
                         [](const ::testing::TestParamInfo<ChairCase>& info) { return info.param.what; });

}  // namespace
}  // namespace sorune::e2e
