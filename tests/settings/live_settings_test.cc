#include "settings/live_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/file_identity.h"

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

// The last good copy: the exact bytes of a usable file, written only when
// they differ from the copy, never from a file that cannot be used.
TEST_F(LiveSettingsTest, AUsableFileIsKeptAsTheLastGoodCopy) {
  struct Case {
    const char* what;
    std::optional<std::string> file;         // nullopt: no settings file
    std::optional<std::string> copy_before;  // nullopt: no copy yet
    LiveSettings::KeepCopy keep;
    std::optional<std::string> copy_after;
    bool rewritten;
  };
  const std::string good = "\xEF\xBB\xBF{\"clinic_name\": \"はじめ歯科\",\r\n \"max_treatment\": 7}\r\n";
  const std::string older = R"({"clinic_name": "前の歯科"})";
  const auto yes = LiveSettings::KeepCopy::yes;
  const std::vector<Case> cases = {
      {"a usable file, no copy yet", good, std::nullopt, yes, good, true},
      {"a usable file over an older copy", good, older, yes, good, true},
      {"a usable file its copy holds already", good, good, yes, good, false},
      {"broken JSON", "{\"clinic_name\": \"はじめ歯科\",}", older, yes, older, false},
      {"a value the settings refuse", R"({"slot_min": 0})", older, yes, older, false},
      {"broken, and no copy yet", "{", std::nullopt, yes, std::nullopt, false},
      {"no settings file", std::nullopt, std::nullopt, yes, std::nullopt, false},
      {"a reader that keeps no copy", good, older, LiveSettings::KeepCopy::no, older, false},
  };
  const std::string copy = files::join(files::from_path(dir_), SETTINGS_BACKUP_NAME);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(files::to_path(path_));
    fs::remove(files::to_path(copy));
    if (c.file) save(*c.file);
    if (c.copy_before) files::write_all(copy, *c.copy_before);
    const std::optional<platform::FileIdentity> before = platform::file_identity(copy);
    LiveSettings live(path_, c.keep);
    EXPECT_EQ(live.backup_path(), copy);
    EXPECT_EQ(files::exists(copy), c.copy_after.has_value());
    if (c.copy_after) {
      EXPECT_EQ(files::read_all(copy), *c.copy_after);
    }
    EXPECT_EQ(platform::file_identity(copy) != before, c.rewritten);
    EXPECT_EQ(live.backup_problem(), "");
  }
}

// Through a day of edits: each usable save is kept, a broken one is not,
// and a copy that cannot be written is said and costs nothing else.
TEST_F(LiveSettingsTest, TheCopyFollowsEachUsableSaveOnly) {
  const std::string copy = files::join(files::from_path(dir_), SETTINGS_BACKUP_NAME);
  save(R"({"max_treatment": 7})");
  LiveSettings live(path_, LiveSettings::KeepCopy::yes);
  EXPECT_EQ(files::read_all(copy), R"({"max_treatment": 7})");

  save(R"({"max_treatment": 7,})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::unusable);
  EXPECT_EQ(files::read_all(copy), R"({"max_treatment": 7})");

  save(R"({"max_treatment": 4})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::reloaded);
  EXPECT_EQ(files::read_all(copy), R"({"max_treatment": 4})");

  fs::remove(files::to_path(copy));
  fs::create_directories(files::to_path(copy + "/x"));  // a folder in its place
  save(R"({"max_treatment": 5})");
  EXPECT_EQ(live.refresh(), LiveSettings::Change::reloaded);
  EXPECT_EQ(live.settings().max_treatment, 5);
  EXPECT_NE(live.backup_problem(), "");
  EXPECT_TRUE(fs::is_directory(files::to_path(copy)));
}

}  // namespace
}  // namespace sorune
