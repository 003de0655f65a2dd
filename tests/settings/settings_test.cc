/*
 * Follows a settings file on its way to a Settings object. load_merged lays the file's keys over
 * DEFAULTS(), and the Settings constructor then converts and checks the merged values. A file that
 * cannot be used makes load_merged print one line and return the defaults, while settings::read
 * prints nothing and hands back a problem text instead of settings. The fixture's tests go through
 * a real file in a temporary folder; the others build Settings from JSON in memory.
 */
#include "settings/sorune_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/error.h"
#include "common/files.h"

namespace sorune {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("sorune_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = files::from_path(dir_ / "医院設定.json");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Loads `content` as the settings file and returns what went to stdout.
  std::string load_text(const std::string& content, Json* merged = nullptr) {
    files::write_all(path_, content);
    // gtest allows one stdout capture at a time, so each start needs its matching
    // GetCapturedStdout() before the next one.
    testing::internal::CaptureStdout();
    Json m = settings::internal::load_merged(path_);
    std::string out = testing::internal::GetCapturedStdout();
    if (merged) *merged = m;
    return out;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(SettingsFileTest, NoFileGivesDefaults) {
  Settings s = settings::load(path_);
  EXPECT_EQ(s.clinic_name, "ほるたか歯科医院");
  EXPECT_EQ(s.treatment_chairs,
            (std::vector<std::string>{"DH1", "DH2", "DH3", "DH4", "DH5", "DH6", "DH7", "Dr1", "Dr2"}));
  // Seven DH and two Dr chairs make up the nine in treatment_chairs above.
  EXPECT_EQ(s.chairs_by_role.at("DH").size(), 7u);
  EXPECT_EQ(s.chairs_by_role.at("Dr"), (std::vector<std::string>{"Dr1", "Dr2"}));
  // The two texts use different characters that look alike, ～ for the opening hours and 〜 for
  // lunch. The comparison goes by bytes, so swapping them fails.
  EXPECT_EQ(s.open_hours_text(), "09:00～17:30");
  EXPECT_EQ(s.lunch_window_text(), "11:30〜14:30");
  EXPECT_EQ(s.slot_min, 15);
  EXPECT_EQ(s.staff_alias.at("TC"), (std::vector<std::string>{"ＴＣ", "TC"}));
  EXPECT_EQ(s.shoshin_link["enabled"], true);
  EXPECT_EQ(s.chair_buffer["minutes"], 5);
}

TEST_F(SettingsFileTest, FileKeysReplaceDefaultsWholeAndCommentsAreSkipped) {
  Json merged;
  EXPECT_EQ(load_text(R"({"_comment": "メモ", "max_treatment": 8, "extra": 1})", &merged), "");
  EXPECT_FALSE(merged.contains("_comment"));
  EXPECT_EQ(merged["max_treatment"], 8);
  EXPECT_EQ(merged["extra"], 1);
  // Comparing the whole object also shows that no other default was lost or changed, and that an
  // unknown key such as extra is carried along.
  Json expected = DEFAULTS();
  expected["max_treatment"] = 8;
  expected["extra"] = 1;
  EXPECT_EQ(merged, expected);
}

TEST_F(SettingsFileTest, ByteOrderMarkReadsLikeWithout) {
  const std::string body = R"({"clinic_name": "テスト歯科", "slot_min": "10"})";
  Json plain, with_bom;
  EXPECT_EQ(load_text(body, &plain), "");
  // The three bytes are the UTF-8 byte order mark. A parser that took them for content would fail
  // at the first character and print the fallback line.
  EXPECT_EQ(load_text("\xEF\xBB\xBF" + body, &with_bom), "");
  EXPECT_EQ(plain, with_bom);
  // slot_min was written as the text "10"; building Settings turns it into the number 10.
  Settings s(with_bom);
  EXPECT_EQ(s.clinic_name, "テスト歯科");
  EXPECT_EQ(s.slot_min, 10);
}

TEST_F(SettingsFileTest, UnreadableFilesFallBackToDefaultsWithOneLine) {
  const std::string prefix = "医院設定.json の読み込みに失敗したため初期値で動作します: ";
  // Three different failures: a stray comma breaks the syntax, a list is valid JSON but not an
  // object, and the byte \xff cannot occur in UTF-8.
  for (const std::string& content : {std::string(R"({"max_treatment": 8,})"), std::string(R"([{"max_treatment": 8}])"),
                                    std::string("{\"clinic_name\": \"\xff\"}")}) {
    Json merged;
    std::string out = load_text(content, &merged);
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << content;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // Nothing is rescued from a bad file: the max_treatment of 8 in the first two is dropped with
    // the rest.
    EXPECT_EQ(merged, DEFAULTS()) << content;
  }
}

// Changes one key of the defaults, so that whatever a test sees comes from that key. The
// constructor throws ValueError on a value it cannot use, and this lets it through to the caller.
Settings with(const std::string& key, const Json& value) {
  Json m = DEFAULTS();
  m[key] = value;
  return Settings(m);
}

// Reading for use never falls back in silence: each file that cannot be
// used gives no settings and a problem that points at the mistake.
TEST_F(SettingsFileTest, ReadNamesWhatKeepsTheFileFromBeingUsed) {
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
    std::vector<std::string> problem_has;  // empty: usable
  } cases[] = {
      {"no file", nullptr, {}},
      {"a usable file", R"({"max_treatment": 3})", {}},
      {"a stray comma", "{\n  \"max_treatment\": 3,\n}", {"3 行目 1 文字目", "sorune設定画面.html"}},
      {"a list on top", "[1, 2]", {"「{」で始まっていません"}},
      {"slot_min 0", R"({"slot_min": 0})", {"slot_min", "0"}},
      {"slot_min as a word", R"({"slot_min": "abc"})", {"slot_min", "\"abc\""}},
      {"a room list given as text", R"({"counseling_rooms": "C1"})", {"counseling_rooms", "\"C1\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case without content writes nothing, so a file left by the case before would be read in
    // its place.
    std::filesystem::remove(files::to_path(path_));
    if (c.content) files::write_all(path_, c.content);
    testing::internal::CaptureStdout();
    settings::Reading r = settings::read(path_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // said by the caller, where the staff see it
    // Exactly one of the two is filled: settings when the file is usable or absent, the problem
    // text otherwise.
    EXPECT_EQ(r.settings.has_value(), c.problem_has.empty()) << r.problem;
    EXPECT_EQ(r.problem.empty(), c.problem_has.empty());
    for (const std::string& part : c.problem_has) EXPECT_NE(r.problem.find(part), std::string::npos) << r.problem;
  }
  files::write_all(path_, R"({"max_treatment": 3})");
  EXPECT_EQ(settings::read(path_).settings->max_treatment, 3);
}

TEST(SettingsTest, ValueRules) {
  // The switch truth test.
  for (const Json& off : {Json(false), Json(nullptr), Json(0), Json(0.0), Json(""), Json::array(), Json::object()}) {
    EXPECT_FALSE(json::truthy(off)) << off;
  }
  // Text and containers go by length, not by what they hold: "false" is non-empty text and [0] has
  // one element, so both are on.
  for (const Json& on : {Json(true), Json("false"), Json(1), Json(-0.5), Json::array({0}), Json{{"a", 0}}}) {
    EXPECT_TRUE(json::truthy(on)) << on;
  }
  // The whole-number conversion.
  EXPECT_EQ(settings::whole_number(15.7, "x"), 15);
  // Fractions are cut toward zero; rounding down would give -16. Only numbers are cut this way,
  // since the text "1.5" is refused below.
  EXPECT_EQ(settings::whole_number(-15.7, "x"), -15);
  EXPECT_EQ(settings::whole_number(true, "x"), 1);
  EXPECT_EQ(settings::whole_number(" -3 ", "x"), -3);
  EXPECT_EQ(settings::whole_number("10", "x"), 10);
  for (const Json& bad : {Json("abc"), Json("1.5"), Json(nullptr), Json::array(), Json("")}) {
    EXPECT_THROW(settings::whole_number(bad, "x"), ValueError) << bad;
  }
}

TEST(SettingsTest, FallbacksOfOptionObjects) {
  // The object given replaces the default one whole, so the missing minutes come from the
  // constructor's own fallback of 0 and not from the 5 in DEFAULTS().
  EXPECT_EQ(with("chair_buffer", Json{{"enabled", true}}).chair_buffer,
            (Json{{"enabled", true}, {"minutes", 0}, {"level", "警告"}}));
  // Leaving out `enabled` switches a check off; extra keys stay.
  Settings s = with("shoshin_link", Json{{"keyword", "初診"}, {"memo", 1}});
  EXPECT_EQ(s.shoshin_link["enabled"], false);
  EXPECT_EQ(s.shoshin_link["memo"], 1);
  // The text "false" switches a check on.
  EXPECT_TRUE(json::truthy(with("closed_day_booking", Json{{"enabled", "false"}}).closed_day_booking["enabled"]));
  // A missing key gives the fallbacks alone.
  Json m = DEFAULTS();
  // Erasing keys reaches fallbacks that a file cannot, because load_merged fills a missing key
  // from DEFAULTS().
  m.erase("isolated_gap");
  m.erase("staff_alias");
  m.erase("clinic_name");
  Settings t(m);
  EXPECT_EQ(t.isolated_gap, (Json{{"enabled", false}, {"max_minutes", 30}}));
  EXPECT_TRUE(t.staff_alias.empty());
  EXPECT_EQ(t.clinic_name, "");
}

TEST(SettingsTest, LunchWindowAndGroups) {
  // Both null and an empty list mean that there is no lunch window.
  EXPECT_EQ(with("lunch_window", nullptr).lunch_window_text(), "");
  EXPECT_FALSE(with("lunch_window", Json::array()).lunch_window);
  Settings two = with("open_hours", Json::array({Json::array({"09:00", "12:30"}), Json::array({"14:00", "18:00"})}));
  EXPECT_EQ(two.open_hours_text(), "09:00～12:30／14:00～18:00");
  Settings g = with("chair_groups", Json::array({Json{{"role", "DH"}, {"chairs", {"A", "B"}}},
                                                   Json{{"role", "Dr"}, {"chairs", {"C"}}},
                                                   Json{{"role", "DH"}, {"chairs", {"D", "A"}}}}));
  // Groups of the same role are joined in the order given and duplicates stay, so A appears twice.
  // treatment_chairs keeps the order of the groups across roles, which puts C before D.
  EXPECT_EQ(g.chairs_by_role.at("DH"), (std::vector<std::string>{"A", "B", "D", "A"}));
  EXPECT_EQ(g.treatment_chairs, (std::vector<std::string>{"A", "B", "C", "D", "A"}));
}

TEST(SettingsTest, WrongShapesFailNamingTheKey) {
  struct Case {
    const char* key;
    Json value;
  } cases[] = {
      {"slot_min", "abc"},
      {"slot_min", 0},
      {"max_treatment", nullptr},
      {"chair_groups", Json::array({Json{{"chairs", {"A"}}}})},
      {"counseling_rooms", nullptr},
      {"staff_alias", nullptr},
      {"chair_buffer", nullptr},
      {"open_hours", "09:00"},
  };
  for (const auto& c : cases) {
    try {
      with(c.key, c.value);
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.key << " accepted " << c.value;
    } catch (const ValueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
  }
  Json m = DEFAULTS();
  m.erase("open_hours");
  // Unlike clinic_name, open_hours has no fallback when it is absent. The braces matter:
  // Settings(m) as a statement would declare a new variable m instead of converting the JSON.
  EXPECT_THROW(Settings{m}, ValueError);
}

}  // namespace
}  // namespace sorune
