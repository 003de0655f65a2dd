/*
 * Tests the way from a settings file on disk to a Settings object, and what is said when a value
 * is refused. load_merged lays the file's keys over DEFAULTS() and prints a line when it has to
 * fall back; the Settings constructor converts and checks the merged map and throws ValueError;
 * settings::read turns either failure into a problem text without printing. Tests with the fixture
 * write a real file, while the value tests change one key through with() and build Settings
 * straight from the map. The refused and the accepted forms stand in two tables, so a changed rule
 * may touch both.
 */
#include "settings/sorune_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "common/error.h"
#include "common/files.h"

namespace sorune {
namespace {

// Starts with a path at which no file exists, so a test that writes nothing sees the case of a
// clinic without a settings file.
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
    // The capture brackets the load alone. gtest allows one stdout capture at a time, so
    // GetCapturedStdout has to end this one before a test calls load_text again, as the byte order
    // mark and fallback tests do.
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
  EXPECT_EQ(s.chairs_by_role.at("DH").size(), 7u);
  EXPECT_EQ(s.chairs_by_role.at("Dr"), (std::vector<std::string>{"Dr1", "Dr2"}));
  // The sign between the times differs: open_hours_text() uses the full-width tilde,
  // lunch_window_text() the wave dash. They look alike but are different characters, so a search
  // for one misses the other.
  EXPECT_EQ(s.open_hours_text(), "09:00～17:30");
  EXPECT_EQ(s.lunch_window_text(), "11:30〜14:30");
  EXPECT_EQ(s.slot_min, 15);
  EXPECT_EQ(s.staff_alias.at("TC"), (std::vector<std::string>{"ＴＣ", "TC"}));
  // Spans count minutes from midnight and keep the text beside them: 9 × 60 = 540 and 17 × 60 + 30
  // = 1050.
  EXPECT_EQ(s.open_hours, (std::vector<ClockSpan>{{540, 1050, "09:00", "17:30"}}));
  EXPECT_EQ(s.lunch_window, (ClockSpan{690, 870, "11:30", "14:30"}));
  EXPECT_EQ(s.shoshin_link, (ShoshinLink{true, "DH", "Dr", "初診"}));
  EXPECT_EQ(s.staff_double_booking, (StaffDoubleBooking{true, Severity::error(), {}}));
  EXPECT_EQ(s.closed_day_booking, (ClosedDayBooking{true, Severity::error()}));
  EXPECT_EQ(s.chair_buffer, (ChairBuffer{false, 5, Severity::warning()}));
  EXPECT_EQ(s.treatment_minutes, (TreatmentMinutes{false, Severity::warning(), 0, {}}));
  EXPECT_EQ(s.treatment_constraints, (TreatmentConstraints{false, Severity::error(), {}}));
  EXPECT_EQ(s.isolated_gap, (IsolatedGap{false, 30}));
  EXPECT_EQ(s.chair_balance, (ChairBalance{false, 120}));
  EXPECT_TRUE(s.required_staff.empty());
  EXPECT_EQ(s.keep_days, 90);
  EXPECT_FALSE(s.done_on_desktop);
}

TEST_F(SettingsFileTest, FileKeysReplaceDefaultsWholeAndCommentsAreSkipped) {
  Json merged;
  // `_comment` is dropped, while the unknown key `extra` passes through the merge without a word:
  // the empty return value means that nothing was printed.
  EXPECT_EQ(load_text(R"({"_comment": "メモ", "max_treatment": 8, "extra": 1})", &merged), "");
  EXPECT_FALSE(merged.contains("_comment"));
  EXPECT_EQ(merged["max_treatment"], 8);
  EXPECT_EQ(merged["extra"], 1);
  Json expected = DEFAULTS();
  expected["max_treatment"] = 8;
  expected["extra"] = 1;
  EXPECT_EQ(merged, expected);
}

TEST_F(SettingsFileTest, ByteOrderMarkReadsLikeWithout) {
  const std::string body = R"({"clinic_name": "テスト歯科", "slot_min": "10"})";
  Json plain, with_bom;
  EXPECT_EQ(load_text(body, &plain), "");
  // The three bytes are the UTF-8 byte order mark, which some Windows editors put at the front of
  // a file. A reader that took them for content would refuse a file that looks right on screen.
  EXPECT_EQ(load_text("\xEF\xBB\xBF" + body, &with_bom), "");
  EXPECT_EQ(plain, with_bom);
  Settings s(with_bom);
  EXPECT_EQ(s.clinic_name, "テスト歯科");
  EXPECT_EQ(s.slot_min, 10);
}

TEST_F(SettingsFileTest, UnreadableFilesFallBackToDefaultsWithOneLine) {
  const std::string prefix = "医院設定.json の読み込みに失敗したため初期値で動作します: ";
  for (const std::string& content : {std::string(R"({"max_treatment": 8,})"), std::string(R"([{"max_treatment": 8}])"),
                                    std::string("{\"clinic_name\": \"\xff\"}")}) {
    Json merged;
    std::string out = load_text(content, &merged);
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << content;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // Two of the files hold max_treatment 8. Comparing with the defaults shows that nothing is
    // taken from a file that fails, not even the part before the mistake.
    EXPECT_EQ(merged, DEFAULTS()) << content;
  }
}

// Builds Settings from the defaults with one key exchanged. The map is a copy, so DEFAULTS() stays
// as it was for the next call. The value takes the key's place whole and is not merged into a
// default object. A ValueError from the constructor goes on to the caller, on which the table of
// wrong values relies.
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
    // Clears what the case before left, so that the case without content really runs without a
    // file. Removing a file that is not there is no error.
    std::filesystem::remove(files::to_path(path_));
    if (c.content) files::write_all(path_, c.content);
    testing::internal::CaptureStdout();
    settings::Reading r = settings::read(path_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // said by the caller, where the staff see it
    EXPECT_EQ(r.settings.has_value(), c.problem_has.empty()) << r.problem;
    EXPECT_EQ(r.problem.empty(), c.problem_has.empty());
    for (const std::string& part : c.problem_has) EXPECT_NE(r.problem.find(part), std::string::npos) << r.problem;
  }
  files::write_all(path_, R"({"max_treatment": 3})");
  // The loop asks only whether there are settings; here the file's value has to have come through
  // to them.
  EXPECT_EQ(settings::read(path_).settings->max_treatment, 3);
}

TEST(SettingsTest, ValueRules) {
  // The switch truth test.
  for (const Json& off : {Json(false), Json(nullptr), Json(0), Json(0.0), Json(""), Json::array(), Json::object()}) {
    EXPECT_FALSE(json::truthy(off)) << off;
  }
  for (const Json& on : {Json(true), Json("false"), Json(1), Json(-0.5), Json::array({0}), Json{{"a", 0}}}) {
    // Text, lists and objects count by being non-empty, not by what they hold, so "false", [0] and
    // {"a": 0} are on.
    EXPECT_TRUE(json::truthy(on)) << on;
  }
  // The whole-number conversion.
  EXPECT_EQ(settings::whole_number(15.7, "x"), 15);
  // Cut toward zero, not rounded down: -15.7 gives -15, where a floor would give -16.
  EXPECT_EQ(settings::whole_number(-15.7, "x"), -15);
  EXPECT_EQ(settings::whole_number(true, "x"), 1);
  EXPECT_EQ(settings::whole_number(" -3 ", "x"), -3);
  EXPECT_EQ(settings::whole_number("10", "x"), 10);
  // A fraction is fine as a number but not as text: 15.7 is cut to 15, yet "1.5" throws. Null, an
  // empty list and empty text throw as well and do not pass for 0, though truthy() takes them for
  // off.
  for (const Json& bad : {Json("abc"), Json("1.5"), Json(nullptr), Json::array(), Json("")}) {
    EXPECT_THROW(settings::whole_number(bad, "x"), ValueError) << bad;
  }
}

TEST(SettingsTest, FallbacksOfOptionObjects) {
  // The object is replaced whole, so minutes comes from the constructor's fallback 0 and not from
  // the default 5; the level falls back to warning.
  EXPECT_EQ(with("chair_buffer", Json{{"enabled", true}}).chair_buffer, (ChairBuffer{true, 0, Severity::warning()}));
  // Leaving out `enabled` switches a check off; other keys are ignored.
  Settings s = with("shoshin_link", Json{{"keyword", "初診"}, {"memo", 1}});
  // The default roles DH and Dr are gone along with the replaced object and become empty text;
  // nothing is refused, not even the unknown memo.
  EXPECT_EQ(s.shoshin_link, (ShoshinLink{false, "", "", "初診"}));
  // The text "false" switches a check on.
  EXPECT_TRUE(with("closed_day_booking", Json{{"enabled", "false"}}).closed_day_booking.enabled);
  // A missing key gives the fallbacks alone.
  Json m = DEFAULTS();
  m.erase("isolated_gap");
  m.erase("staff_alias");
  m.erase("clinic_name");
  Settings t(m);
  // For this key the constructor's own fallback equals the default, 30. For the clinic name it
  // does not: without the key the name is empty, because the constructor does not look back into
  // DEFAULTS().
  EXPECT_EQ(t.isolated_gap, (IsolatedGap{false, 30}));
  EXPECT_TRUE(t.staff_alias.empty());
  EXPECT_EQ(t.clinic_name, "");
}

TEST(SettingsTest, LunchWindowAndGroups) {
  // Null and the empty list both mean no lunch window. The text form is then empty, so it can be
  // asked for without testing lunch_window first.
  EXPECT_EQ(with("lunch_window", nullptr).lunch_window_text(), "");
  EXPECT_FALSE(with("lunch_window", Json::array()).lunch_window);
  Settings two = with("open_hours", Json::array({Json::array({"09:00", "12:30"}), Json::array({"14:00", "18:00"})}));
  EXPECT_EQ(two.open_hours_text(), "09:00～12:30／14:00～18:00");
  Settings g = with("chair_groups", Json::array({Json{{"role", "DH"}, {"chairs", {"A", "B"}}},
                                                   Json{{"role", "Dr"}, {"chairs", {"C"}}},
                                                   Json{{"role", "DH"}, {"chairs", {"D", "A"}}}}));
  // Groups of the same role are joined in file order, and a chair named twice stays twice: A, B
  // from the first group and D, A from the third give four entries.
  EXPECT_EQ(g.chairs_by_role.at("DH"), (std::vector<std::string>{"A", "B", "D", "A"}));
  // treatment_chairs runs through the groups as the file lists them and not role by role, so C of
  // the Dr group stands between the chairs of the two DH groups.
  EXPECT_EQ(g.treatment_chairs, (std::vector<std::string>{"A", "B", "C", "D", "A"}));
}

// Every key refuses a value of the wrong type, of the wrong shape and out
// of its range when the settings are built, whatever its check's switch
// says, naming the key path, the value as the file writes it and what it
// expects there.
TEST(SettingsTest, WrongValuesFailNamingTheKeyPathAndTheValue) {
  // One refused value per row. The path starts with the key in brackets; list places follow
  // counted from 1, so index 0 is 1番目, and keys inside an object are added by a dot or, below a
  // list place, in brackets of their own.
  struct Case {
    const char* key;
    Json value;
    std::string path;     // as the message names it, brackets included
    std::string shown;    // the value as the message shows it
    std::string expects;  // part of what the message asks for
  };
  const Json on = true;
  // Some rows mark an edge. 24:30 fails because 24:00, minute 1440, is the latest time; slot_min
  // takes 1 to 1440 and keep_days 0 to 3650, so 0 and 1441, -1 and 3651 lie just outside.
  // 3000000000 is above 2147483647, the most a 32-bit int holds, and gets wording of its own. The
  // chair_buffer rows with `enabled` true and false expect the same message, since a check that is
  // off still has its values checked. done_on_desktop wants a real boolean, so 1 and "false" are
  // refused, unlike for `enabled`.
  const Case cases[] = {
      {"clinic_name", 5, "「clinic_name」", "5", "文字"},
      {"clinic_name", Json::array({"さくら"}), "「clinic_name」", R"(["さくら"])", "文字"},
      {"open_hours", "09:00", "「open_hours」", R"("09:00")", "の中に並べて"},
      {"open_hours", Json::array({Json::array({"09:00"})}), "「open_hours」の1番目", R"(["09:00"])", "[始まり, 終わり] の組"},
      {"open_hours", Json::array({Json::array({"09:00", "12:00", "18:00"})}), "「open_hours」の1番目",
       R"(["09:00", "12:00", "18:00"])", "の組"},
      {"open_hours", Json::array({Json::array({"09:00", 1730})}), "「open_hours」の1番目の終わり", "1730", "文字"},
      {"open_hours", Json::array({Json::array({"9:00", "18時"})}), "「open_hours」の1番目の終わり", R"("18時")", "時刻"},
      {"open_hours", Json::array({Json::array({"9:60", "18:00"})}), "「open_hours」の1番目の始まり", R"("9:60")", "時刻"},
      {"open_hours", Json::array({Json::array({"09:00", "12:00"}), Json::array({"13:00", "24:30"})}),
       "「open_hours」の2番目の終わり", R"("24:30")", "0:00〜24:00"},
      {"open_hours", Json::array({Json::array({"18:00", "09:00"})}), "「open_hours」の1番目", R"(["18:00", "09:00"])",
       "終わりを始まりより後"},
      {"lunch_window", "11:30", "「lunch_window」", R"("11:30")", "の組"},
      {"lunch_window", Json::array({"11:30", "14:70"}), "「lunch_window」の終わり", R"("14:70")", "時刻"},
      {"lunch_window", Json::array({"14:30", "11:30"}), "「lunch_window」", R"(["14:30", "11:30"])", "終わりを始まりより後"},
      {"slot_min", "abc", "「slot_min」", R"("abc")", "1以上1440以下の整数"},
      {"slot_min", Json::array({15}), "「slot_min」", "[15]", "整数"},
      {"slot_min", 0, "「slot_min」", "0", "1以上1440以下の整数"},
      {"slot_min", 1441, "「slot_min」", "1441", "1440以下"},
      {"max_treatment", nullptr, "「max_treatment」", "null", "0以上の整数"},
      {"max_treatment", "九", "「max_treatment」", R"("九")", "整数"},
      {"max_treatment", -1, "「max_treatment」", "-1", "0以上の整数"},
      {"max_treatment", 3000000000LL, "「max_treatment」", "3000000000", "大きすぎます"},
      {"max_counseling", Json{{"n", 2}}, "「max_counseling」", R"({"n": 2})", "整数"},
      {"max_counseling", -2, "「max_counseling」", "-2", "0以上の整数"},
      {"counseling_rooms", nullptr, "「counseling_rooms」", "null", "文字の並び"},
      {"counseling_rooms", "C1", "「counseling_rooms」", R"("C1")", "文字の並び"},
      {"counseling_rooms", Json::array({1}), "「counseling_rooms」の1番目", "1", "文字"},
      {"chair_groups", Json::object(), "「chair_groups」", "{}", "グループを「[ ]」の中に"},
      {"chair_groups", Json::array({Json{{"chairs", {"A"}}}}), "「chair_groups」の1番目", R"({"chairs": ["A"]})",
       "role と chairs"},
      {"chair_groups", Json::array({Json{{"role", 1}, {"chairs", {"A"}}}}), "「chair_groups」の1番目の「role」", "1", "文字"},
      {"chair_groups", Json::array({Json{{"role", "DH"}, {"chairs", "A"}}}), "「chair_groups」の1番目の「chairs」", R"("A")",
       "文字の並び"},
      {"chair_groups", Json::array({Json{{"role", "DH"}, {"chairs", Json::array({"A", 2})}}}),
       "「chair_groups」の1番目の「chairs」の2番目", "2", "文字"},
      {"staff_alias", nullptr, "「staff_alias」", "null", "「{ }」で囲んだ"},
      {"staff_alias", Json::array({"院長"}), "「staff_alias」", R"(["院長"])", "「{ }」で囲んだ"},
      {"staff_alias", Json{{"院長", "穂鷹"}}, "「staff_alias.院長」", R"("穂鷹")", "文字の並び"},
      {"staff_alias", Json{{"院長", Json::array({1})}}, "「staff_alias.院長」の1番目", "1", "文字"},
      {"shoshin_link", nullptr, "「shoshin_link」", "null", "「{ }」で囲んだ"},
      {"shoshin_link", on, "「shoshin_link」", "true", "「{ }」で囲んだ"},
      {"shoshin_link", Json{{"enabled", true}, {"keyword", Json::array({"初診"})}}, "「shoshin_link.keyword」", R"(["初診"])",
       "文字"},
      {"shoshin_link", Json{{"outer_role", nullptr}}, "「shoshin_link.outer_role」", "null", "文字"},
      {"required_staff", nullptr, "「required_staff」", "null", "人を「[ ]」の中に"},
      {"required_staff", Json{{"name", "院長"}}, "「required_staff」", R"({"name": "院長"})", "人を「[ ]」の中に"},
      {"required_staff", Json::array({"院長"}), "「required_staff」の1番目", R"("院長")", "「{ }」で囲んだ"},
      {"required_staff", Json::array({Json{{"name", Json::array({"院長"})}, {"weekday", "火"}}}),
       "「required_staff」の1番目の「name」", R"(["院長"])", "文字"},
      {"required_staff", Json::array({Json{{"name", "院長"}, {"weekday", 2}}}), "「required_staff」の1番目の「weekday」", "2",
       "文字"},
      {"staff_double_booking", Json::array(), "「staff_double_booking」", "[]", "「{ }」で囲んだ"},
      {"staff_double_booking", Json{{"level", 1}}, "「staff_double_booking.level」", "1", "「エラー」「警告」「注意」"},
      {"staff_double_booking", Json{{"level", nullptr}}, "「staff_double_booking.level」", "null", "「エラー」"},
      {"staff_double_booking", Json{{"enabled", true}, {"ignore_staff", "TC"}}, "「staff_double_booking.ignore_staff」",
       R"("TC")", "文字の並び"},
      {"staff_double_booking", Json{{"ignore_staff", Json::array({Json{{"a", 1}}})}},
       "「staff_double_booking.ignore_staff」の1番目", R"({"a": 1})", "文字"},
      {"closed_day_booking", "on", "「closed_day_booking」", R"("on")", "「{ }」で囲んだ"},
      {"closed_day_booking", Json{{"level", Json::array({"エラー"})}}, "「closed_day_booking.level」", R"(["エラー"])",
       "「エラー」"},
      {"chair_buffer", nullptr, "「chair_buffer」", "null", "「{ }」で囲んだ"},
      {"chair_buffer", Json{{"enabled", true}, {"minutes", "abc"}}, "「chair_buffer.minutes」", R"("abc")", "0以上の整数"},
      {"chair_buffer", Json{{"enabled", false}, {"minutes", "abc"}}, "「chair_buffer.minutes」", R"("abc")", "0以上の整数"},
      {"chair_buffer", Json{{"minutes", nullptr}}, "「chair_buffer.minutes」", "null", "整数"},
      {"chair_buffer", Json{{"minutes", -5}}, "「chair_buffer.minutes」", "-5", "0以上の整数"},
      {"chair_buffer", Json{{"level", true}}, "「chair_buffer.level」", "true", "「警告」"},
      {"treatment_minutes", Json::array({1}), "「treatment_minutes」", "[1]", "「{ }」で囲んだ"},
      {"treatment_minutes", Json{{"enabled", true}, {"rules", "SC 30"}}, "「treatment_minutes.rules」", R"("SC 30")",
       "ルールを「[ ]」の中に"},
      {"treatment_minutes", Json{{"rules", Json::array({"SC"})}}, "「treatment_minutes.rules」の1番目", R"("SC")",
       "「{ }」で囲んだ"},
      {"treatment_minutes", Json{{"rules", Json::array({Json{{"keyword", "SC"}, {"minutes", "三十"}}})}},
       "「treatment_minutes.rules」の1番目の「minutes」", R"("三十")", "0以上の整数"},
      {"treatment_minutes",
       Json{{"rules", Json::array({Json{{"keyword", "SC"}, {"minutes", 30}}, Json{{"keyword", "PMTC"}, {"minutes", -10}}})}},
       "「treatment_minutes.rules」の2番目の「minutes」", "-10", "0以上の整数"},
      {"treatment_minutes", Json{{"rules", Json::array({Json{{"keyword", Json{{"a", 1}}}}})}},
       "「treatment_minutes.rules」の1番目の「keyword」", R"({"a": 1})", "文字"},
      {"treatment_minutes", Json{{"tolerance", "x"}}, "「treatment_minutes.tolerance」", R"("x")", "整数"},
      {"treatment_minutes", Json{{"tolerance", -1}}, "「treatment_minutes.tolerance」", "-1", "0以上の整数"},
      {"treatment_constraints", 0, "「treatment_constraints」", "0", "「{ }」で囲んだ"},
      {"treatment_constraints", Json{{"rules", Json{{"keyword", "抜歯"}}}}, "「treatment_constraints.rules」",
       R"({"keyword": "抜歯"})", "ルールを「[ ]」の中に"},
      {"treatment_constraints", Json{{"rules", Json::array({Json{{"keyword", "抜歯"}, {"allowed_chairs", "Dr1"}}})}},
       "「treatment_constraints.rules」の1番目の「allowed_chairs」", R"("Dr1")", "文字の並び"},
      {"treatment_constraints",
       Json{{"rules", Json::array({Json{{"keyword", "抜歯"}, {"allowed_staff", Json::array({"院長", true})}}})}},
       "「treatment_constraints.rules」の1番目の「allowed_staff」の2番目", "true", "文字"},
      {"treatment_constraints", Json{{"rules", Json::array({Json{{"keyword", "抜歯"}, {"allowed_roles", 7}}})}},
       "「treatment_constraints.rules」の1番目の「allowed_roles」", "7", "文字の並び"},
      {"treatment_constraints", Json{{"level", 3}}, "「treatment_constraints.level」", "3", "「エラー」"},
      {"isolated_gap", 30, "「isolated_gap」", "30", "「{ }」で囲んだ"},
      {"isolated_gap", Json{{"max_minutes", "三十"}}, "「isolated_gap.max_minutes」", R"("三十")", "整数"},
      {"isolated_gap", Json{{"max_minutes", -1}}, "「isolated_gap.max_minutes」", "-1", "0以上の整数"},
      {"chair_balance", "x", "「chair_balance」", R"("x")", "「{ }」で囲んだ"},
      {"chair_balance", Json{{"max_diff_minutes", Json::array({120})}}, "「chair_balance.max_diff_minutes」", "[120]", "整数"},
      {"chair_balance", Json{{"max_diff_minutes", -120}}, "「chair_balance.max_diff_minutes」", "-120", "0以上の整数"},
      {"keep_days", "九十", "「keep_days」", R"("九十")", "0以上3650以下の整数"},
      {"keep_days", -1, "「keep_days」", "-1", "0以上3650以下の整数"},
      {"keep_days", 3651, "「keep_days」", "3651", "3650以下"},
      {"keep_days", nullptr, "「keep_days」", "null", "整数"},
      {"done_on_desktop", "false", "「done_on_desktop」", R"("false")", "true か false"},
      {"done_on_desktop", 1, "「done_on_desktop」", "1", "true か false"},
      {"done_on_desktop", nullptr, "「done_on_desktop」", "null", "true か false"},
  };
  // Gathers the keys the rows touch, to be held against DEFAULTS() after the loop. A key newly
  // added to the defaults fails this test until the table has a row for it.
  std::set<std::string> keys_met;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + json::dump_line(c.value));
    keys_met.insert(c.key);
    try {
      // The object is not used; building it has to throw. An exception other than ValueError is
      // not caught here and ends the test, leaving the rows after it unrun.
      with(c.key, c.value);
      ADD_FAILURE() << "accepted";
    } catch (const ValueError& e) {
      const std::string what = e.what();
      // The は right after the path closes it: a message about the end time of a pair cannot pass
      // for one about the pair itself, since there の終わり comes first.
      EXPECT_NE(what.find("設定" + c.path + "は"), std::string::npos) << what;
      // The label before and the bracket after frame the value, so an expected 1 is not met by a
      // message that shows 1441.
      EXPECT_NE(what.find("今の値: " + c.shown + "）"), std::string::npos) << what;
      EXPECT_NE(what.find(c.expects), std::string::npos) << what;
    }
  }
  // Every key of the defaults has its rows.
  for (auto it = DEFAULTS().begin(); it != DEFAULTS().end(); ++it) EXPECT_EQ(keys_met.count(it.key()), 1u) << it.key();

  Json m = DEFAULTS();
  m.erase("open_hours");
  // The opening hours have no fallback: unlike clinic_name or isolated_gap, a map without them is
  // refused. The accepted way to have no hours is an empty list.
  EXPECT_THROW(Settings{m}, ValueError);
  // A map without the newer keys (an older program's defaults) keeps 90
  // days and the files off the desktop's cloud.
  Json older = DEFAULTS();
  older.erase("keep_days");
  older.erase("done_on_desktop");
  // A key left out and a null are told apart: null for keep_days is refused in the table above,
  // while leaving it out gives 90, and not 0, which would keep everything.
  EXPECT_EQ(Settings(older).keep_days, 90);
  EXPECT_FALSE(Settings(older).done_on_desktop);
}

// The forms the value rules accept stay accepted, each giving the value a
// check uses.
TEST(SettingsTest, AcceptedFormsGiveTheValuesTheChecksUse) {
  struct Case {
    const char* what;
    const char* key;
    Json value;
    std::function<void(const Settings&)> expect;
  };
  // Rows that look alike may follow different rules. A rule's keyword or a required person's name
  // may be a number and is turned into text, so 7 becomes "7", while clinic_name 5 and a
  // counseling room 1 are refused above. A level outside the known words is taken if it is text; a
  // number is not.
  const std::vector<Case> cases = {
      {"a number as text", "slot_min", "15", [](const Settings& s) { EXPECT_EQ(s.slot_min, 15); }},
      {"a text with spaces and full-width digits", "max_treatment", " ７ ",
       [](const Settings& s) { EXPECT_EQ(s.max_treatment, 7); }},
      {"a fraction loses it toward zero", "max_counseling", 2.9, [](const Settings& s) { EXPECT_EQ(s.max_counseling, 2); }},
      {"true is 1", "slot_min", true, [](const Settings& s) { EXPECT_EQ(s.slot_min, 1); }},
      {"a whole day's slot", "slot_min", 1440, [](const Settings& s) { EXPECT_EQ(s.slot_min, 1440); }},
      {"no treatment at once", "max_treatment", 0, [](const Settings& s) { EXPECT_EQ(s.max_treatment, 0); }},
      {"minutes as text and as a fraction", "chair_buffer", Json{{"enabled", true}, {"minutes", "15"}, {"level", "注意"}},
       [](const Settings& s) { EXPECT_EQ(s.chair_buffer, (ChairBuffer{true, 15, Severity::note()})); }},
      {"minutes 15.7", "isolated_gap", Json{{"enabled", 1}, {"max_minutes", 15.7}},
       [](const Settings& s) { EXPECT_EQ(s.isolated_gap, (IsolatedGap{true, 15})); }},
      {"the text \"false\" switches on", "chair_balance", Json{{"enabled", "false"}, {"max_diff_minutes", true}},
       [](const Settings& s) { EXPECT_EQ(s.chair_balance, (ChairBalance{true, 1})); }},
      {"null, 0, \"\", [] and {} switch off", "closed_day_booking", Json{{"enabled", nullptr}},
       [](const Settings& s) { EXPECT_FALSE(s.closed_day_booking.enabled); }},
      {"an empty list switches off", "staff_double_booking", Json{{"enabled", Json::array()}},
       [](const Settings& s) { EXPECT_FALSE(s.staff_double_booking.enabled); }},
      {"an empty object switches off", "treatment_minutes", Json{{"enabled", Json::object()}},
       [](const Settings& s) { EXPECT_FALSE(s.treatment_minutes.enabled); }},
      {"missing enabled is off, other keys ignored", "chair_buffer", Json{{"minutes", 10}, {"note", "片付け"}},
       [](const Settings& s) { EXPECT_EQ(s.chair_buffer, (ChairBuffer{false, 10, Severity::warning()})); }},
      {"a level of the clinic's own", "closed_day_booking", Json{{"enabled", true}, {"level", "要相談"}},
       [](const Settings& s) { EXPECT_EQ(s.closed_day_booking.level, Severity::from_text("要相談")); }},
      {"clock times kept as written", "open_hours",
       Json::array({Json::array({"9:00", "12:30"}), Json::array({" 14:00", "２４:００"})}),
       [](const Settings& s) {
         // The minutes are worked out with blanks and full-width digits allowed for, while the
         // text stays as typed: "12:30" gives 750, " 14:00" gives 840 and "２４:００" gives 1440, the
         // end of the day.
         EXPECT_EQ(s.open_hours, (std::vector<ClockSpan>{{540, 750, "9:00", "12:30"}, {840, 1440, " 14:00", "２４:００"}}));
         EXPECT_EQ(s.open_hours_text(), "9:00～12:30／ 14:00～２４:００");
       }},
      {"no opening pair at all", "open_hours", Json::array(), [](const Settings& s) { EXPECT_TRUE(s.open_hours.empty()); }},
      {"lunch window as written", "lunch_window", Json::array({"12:00", "13:5"}),
       [](const Settings& s) {
         // A single minute digit is read as that many minutes, not as tens: 13 × 60 + 5 = 785.
         EXPECT_EQ(s.lunch_window, (ClockSpan{720, 785, "12:00", "13:5"}));
         EXPECT_EQ(s.lunch_window_text(), "12:00〜13:5");
       }},
      {"lunch window off by the empty text", "lunch_window", "", [](const Settings& s) { EXPECT_FALSE(s.lunch_window); }},
      {"lunch window off by false", "lunch_window", false, [](const Settings& s) { EXPECT_FALSE(s.lunch_window); }},
      {"rules: no minutes, null minutes, a number keyword, no keyword", "treatment_minutes",
       Json{{"enabled", true},
            {"tolerance", "5"},
            {"rules", Json::array({Json{{"keyword", "SC"}}, Json{{"keyword", "PMTC"}, {"minutes", nullptr}},
                                   Json{{"keyword", 123}, {"minutes", "30"}}, Json{{"minutes", 10}, {"memo", "目安"}}})}},
       [](const Settings& s) {
         // A rule without minutes and one with null both get 0, although null for
         // chair_buffer.minutes is refused. The rule without a keyword is kept with an empty one,
         // and its memo is ignored.
         EXPECT_EQ(s.treatment_minutes,
                   (TreatmentMinutes{true, Severity::warning(), 5, {{"SC", 0}, {"PMTC", 0}, {"123", 30}, {"", 10}}}));
       }},
      {"rules switched off by null", "treatment_minutes", Json{{"enabled", true}, {"rules", nullptr}},
       [](const Settings& s) { EXPECT_TRUE(s.treatment_minutes.rules.empty()); }},
      {"rules switched off by the empty text", "treatment_constraints", Json{{"enabled", true}, {"rules", ""}},
       [](const Settings& s) { EXPECT_TRUE(s.treatment_constraints.rules.empty()); }},
      {"constraint lists: missing, off, names and numbers", "treatment_constraints",
       Json{{"enabled", true},
            {"level", "警告"},
            {"rules", Json::array({Json{{"keyword", "抜歯"}, {"allowed_chairs", Json::array({"Dr1", 2})},
                                        {"allowed_staff", nullptr}, {"allowed_roles", false}},
                                   Json{{"keyword", "相談"}, {"allowed_roles", Json::array({"Dr"})}}})}},
       [](const Settings& s) {
         // Null and false leave a list empty, as does leaving the key out. The number 2 becomes
         // the name "2", but true inside such a list is refused in the table above.
         EXPECT_EQ(s.treatment_constraints,
                   (TreatmentConstraints{true, Severity::warning(), {{"抜歯", {"Dr1", "2"}, {}, {}}, {"相談", {}, {}, {"Dr"}}}}));
       }},
      {"ignore_staff switched off by the empty text", "staff_double_booking", Json{{"enabled", true}, {"ignore_staff", ""}},
       [](const Settings& s) { EXPECT_EQ(s.staff_double_booking, (StaffDoubleBooking{true, Severity::error(), {}})); }},
      {"required staff without weekday or role, or with a weekday of no letter", "required_staff",
       Json::array({Json{{"name", "院長"}}, Json{{"name", "佐藤"}, {"weekday", "日"}, {"role", "DH"}}, Json::object(),
                    Json{{"name", 7}, {"weekday", "火曜"}}}),
       [](const Settings& s) {
         // The third field is the weekday as a number: 日 gives 6, and -1 stands for a weekday that
         // is left out or not understood. 火曜 is not refused; it keeps its text beside the -1. Even
         // an empty object makes an entry, so four objects give four entries.
         EXPECT_EQ(s.required_staff, (std::vector<RequiredStaff>{
                                         {"院長", "", -1, ""}, {"佐藤", "日", 6, "DH"}, {"", "", -1, ""}, {"7", "火曜", -1, ""}}));
       }},
      {"shoshin_link with the keys left out", "shoshin_link", Json{{"enabled", true}},
       [](const Settings& s) { EXPECT_EQ(s.shoshin_link, (ShoshinLink{true, "", "", ""})); }},
      {"keep_days 0 keeps everything", "keep_days", 0, [](const Settings& s) { EXPECT_EQ(s.keep_days, 0); }},
      {"keep_days as text, and ten years", "keep_days", " 3650 ", [](const Settings& s) { EXPECT_EQ(s.keep_days, 3650); }},
      {"keep_days 30.9 loses its fraction", "keep_days", 30.9, [](const Settings& s) { EXPECT_EQ(s.keep_days, 30); }},
      {"done_on_desktop true", "done_on_desktop", true, [](const Settings& s) { EXPECT_TRUE(s.done_on_desktop); }},
      {"done_on_desktop false", "done_on_desktop", false, [](const Settings& s) { EXPECT_FALSE(s.done_on_desktop); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Building and checking share the try, so a refused row shows the constructor's own words
      // and the loop goes on. The temporary Settings lives until expect returns, so the reference
      // it gets stays valid.
      c.expect(with(c.key, c.value));
    } catch (const ValueError& e) {
      ADD_FAILURE() << "refused: " << e.what();
    }
  }
}

// A value refused while the settings are built reaches the reader of the
// file as the problem, with the key, the value and the way to mend it.
TEST_F(SettingsFileTest, ReadGivesTheRefusedValueAsTheProblem) {
  files::write_all(path_, R"({"open_hours": [["9:00", "18時"]], "max_treatment": 3})");
  settings::Reading r = settings::read(path_);
  // One refused value costs the whole file: read() gives no settings, though max_treatment 3 would
  // be usable by itself.
  EXPECT_FALSE(r.settings);
  EXPECT_NE(r.problem.find("設定「open_hours」の1番目の終わりは"), std::string::npos) << r.problem;
  EXPECT_NE(r.problem.find("今の値: \"18時\""), std::string::npos) << r.problem;
  // The table of wrong values does not ask for the screen's name; here it has to be in the
  // problem, as it tells the reader where to mend the file.
  EXPECT_NE(r.problem.find("sorune設定画面.html"), std::string::npos) << r.problem;
}

}  // namespace
}  // namespace sorune
