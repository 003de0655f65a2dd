#include "settings/live_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/files.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

class LiveSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorune_live_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = files::join(files::from_path(dir_), "医院設定.json");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Saves the file as the staff would, a while after the last save: the
  // time moves on even where the clock ticks coarsely.
  void save(const std::string& content) {
    files::write_all(path_, content);
    fs::last_write_time(files::to_path(path_), fs::file_time_type::clock::now() + std::chrono::seconds(++saves_));
  }

  fs::path dir_;
  std::string path_;
  int saves_ = 0;
};

// A watcher's settings through a day of edits: a change is taken, a broken
// save keeps what was read before and says why, mending it is taken again.
TEST_F(LiveSettingsTest, FollowsTheFileAndKeepsTheLastGoodSettings) {
  save(R"({"clinic_name": "はじめ歯科", "max_treatment": 7})");
  LiveSettings live(path_);
  EXPECT_EQ(live.settings().clinic_name, "はじめ歯科");
  EXPECT_TRUE(live.problem().empty());
  EXPECT_EQ(live.refresh(), LiveSettings::Change::none);

  save(R"({"clinic_name": "はじめ歯科", "max_treatment": 3})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::reloaded);
  EXPECT_EQ(live.settings().max_treatment, 3);

  save("{\"clinic_name\": \"はじめ歯科\", \"max_treatment\": 5,}");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::unusable);
  EXPECT_EQ(live.settings().max_treatment, 3);  // the last good reading
  EXPECT_FALSE(live.on_defaults());
  EXPECT_NE(live.problem().find("1 行目"), std::string::npos) << live.problem();
  EXPECT_EQ(live.refresh(), LiveSettings::Change::none);
  EXPECT_FALSE(live.problem().empty());  // still broken: every page keeps saying so

  save(R"({"clinic_name": "はじめ歯科", "max_treatment": 5, "slot_min": 0})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::unusable);
  EXPECT_NE(live.problem().find("slot_min"), std::string::npos) << live.problem();
  EXPECT_EQ(live.settings().max_treatment, 3);

  save(R"({"clinic_name": "はじめ歯科", "max_treatment": 5})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::reloaded);
  EXPECT_EQ(live.settings().max_treatment, 5);
  EXPECT_TRUE(live.problem().empty());

  fs::remove(files::to_path(path_));  // gone: the defaults, as with no file at all
  EXPECT_EQ(live.refresh(), LiveSettings::Change::reloaded);
  EXPECT_EQ(live.settings().clinic_name, "ほるたか歯科医院");
}

// Broken from the start: the defaults, and the problem to show.
TEST_F(LiveSettingsTest, ABrokenFileAtStartGivesTheDefaults) {
  save(R"({"clinic_name": "はじめ歯科", "slot_min": "abc"})");
  LiveSettings live(path_);
  EXPECT_TRUE(live.on_defaults());
  EXPECT_EQ(live.settings().clinic_name, "ほるたか歯科医院");
  EXPECT_NE(live.problem().find("\"abc\""), std::string::npos) << live.problem();
  save(R"({"clinic_name": "はじめ歯科"})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::reloaded);
  EXPECT_FALSE(live.on_defaults());
  EXPECT_EQ(live.settings().clinic_name, "はじめ歯科");
}

}  // namespace
}  // namespace sorune
