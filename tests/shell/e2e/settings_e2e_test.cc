// The clinic's settings file as the staff change it while `sorune --watch`
// runs: a saved change is used from the next file on, a broken save keeps
// the settings read before and every page says so, and a watcher that starts
// with an unusable file runs on the defaults instead of stopping, also when
// the value it cannot use sits inside a check's options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotice = "医院設定.json の設定を使えませんでした";

// The settings file saved anew, as a save from the settings screen or an
// editor leaves it; the time moves on so that even a coarse clock sees it.
void save_settings(const ScratchHome& h, const std::string& text) {
  static int saves = 0;
  const std::string path = h.data + "/医院設定.json";
  files::write_all(path, text);
  fs::last_write_time(files::to_path(path), fs::file_time_type::clock::now() + std::chrono::seconds(++saves));
}

// Drops the CSV export under `name` and returns the text of the page it gave.
std::string check(ScratchHome& h, const std::string& name) {
  const std::size_t before = h.opened().size();
  ScratchHome::put(source_file(kCsv), h.inbox, name);
  EXPECT_TRUE(h.wait_opened(before + 1)) << files::read_all(h.log);
  if (h.opened().size() <= before) return "";
  return files::read_all(h.opened().back());
}

TEST(SettingsE2eTest, TheWatcherUsesSavedSettingsFromTheNextFileAndKeepsThemThroughABrokenSave) {
  ScratchHome h;
  h.settle_todays_reminder();
  h.run({"--setup"});
  std::optional<Proc> watcher(h.start({"--watch"}));
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }));

  // Every usable reading is kept, byte for byte, as the last good copy.
  const std::string copy = h.data + "/医院設定_バックアップ.json";
  const std::string first = check(h, "一覧1.csv");
  EXPECT_NE(first.find("ほるたか歯科医院 ミオラ"), std::string::npos);
  EXPECT_EQ(files::read_all(copy), files::read_all(h.data + "/医院設定.json"));

  const std::string saved = R"({"clinic_name": "さくら通り歯科", "max_treatment": 3})";
  save_settings(h, saved);
  const std::string second = check(h, "一覧2.csv");
  EXPECT_NE(second.find("さくら通り歯科 ミオラ"), std::string::npos);
  EXPECT_EQ(second.find(kNotice), std::string::npos);
  EXPECT_EQ(count_containing(h.log_lines(), "医院設定.json を読み込み直しました"), 1u) << files::read_all(h.log);
  EXPECT_EQ(files::read_all(copy), saved);

  save_settings(h, "{\"clinic_name\": \"べつの歯科\",\n \"max_treatment\": 5,\n}\n");
  const std::string third = check(h, "一覧3.csv");
  EXPECT_EQ(files::read_all(copy), saved) << "never from a file that cannot be used";
  EXPECT_NE(third.find("<a href=\"sorune設定画面.html#restore\""), std::string::npos);
  EXPECT_NE(third.find("「医院設定_バックアップ.json」に残してあります"), std::string::npos);
  EXPECT_NE(third.find(kNotice), std::string::npos);
  EXPECT_NE(third.find("3 行目 1 文字目"), std::string::npos);
  EXPECT_NE(third.find("前に読み込めた設定のまま"), std::string::npos);
  EXPECT_NE(third.find("さくら通り歯科 ミオラ"), std::string::npos);  // the settings read before
  EXPECT_NE(third.find("<a href=\"sorune設定画面.html\""), std::string::npos);
  EXPECT_EQ(count_containing(h.log_lines(), "医院設定.json を使えません（前に読み込めた設定のままチェックします）"), 1u);

  // Still broken: the next page says so again, the log only once.
  EXPECT_NE(check(h, "一覧4.csv").find(kNotice), std::string::npos);
  EXPECT_EQ(count_containing(h.log_lines(), "医院設定.json を使えません"), 1u);
  EXPECT_TRUE(watcher->running());
}

TEST(SettingsE2eTest, AnUnusableValueAtStartGivesTheDefaultsAndANoticeInsteadOfAFailure) {
  ScratchHome h;
  h.settle_todays_reminder();
  h.run({"--setup"});
  save_settings(h, R"({"clinic_name": "さくら通り歯科", "slot_min": 0})");
  EXPECT_EQ(h.run({"--setup"}).exit, 0);  // no failure box over the settings
  std::optional<Proc> watcher(h.start({"--watch"}));
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }))
      << watcher->out();
  // Said once, when the watcher has read the file (just after its start line).
  EXPECT_TRUE(eventually([&] {
    return count_containing(h.log_lines(), "医院設定.json を使えません（初期値の設定でチェックします）") > 0;
  })) << files::read_all(h.log);

  const std::string page = check(h, "一覧1.csv");
  EXPECT_NE(page.find(kNotice), std::string::npos);
  EXPECT_NE(page.find("slot_min"), std::string::npos);
  EXPECT_NE(page.find("初期値"), std::string::npos);
  EXPECT_NE(page.find("ほるたか歯科医院 ミオラ"), std::string::npos);
  EXPECT_TRUE(watcher->running());
  EXPECT_EQ(count_containing(h.log_lines(), "医院設定.json を使えません（初期値の設定でチェックします）"), 1u)
      << files::read_all(h.log);

  // A manual start says the same on its page.
  watcher.reset();
  ScratchHome::put(source_file(kCsv), h.inbox, "一覧2.csv");
  const std::size_t before = h.opened().size();
  RunOutput manual = h.run({});
  EXPECT_EQ(manual.exit, 0) << manual.out;
  ASSERT_TRUE(h.wait_opened(before + 1)) << manual.out << files::read_all(h.log);
  EXPECT_NE(files::read_all(h.opened().back()).find(kNotice), std::string::npos);
}

// A wrong value inside a check's options or a clock time that is none is
// refused when the watcher reads the settings: the sample list is checked
// over the defaults and filed into 済み, and its page names the key.
TEST(SettingsE2eTest, AWrongOptionValueOrClockTimeGivesTheNoticeAndTheListIsFiledAsDone) {
  struct Case {
    const char* settings;
    const char* key;  // as the page names it
  } cases[] = {
      {R"({"chair_buffer": {"enabled": true, "minutes": "abc"}})", "「chair_buffer.minutes」"},
      {R"({"open_hours": [["9:00", "18時"]]})", "「open_hours」の1番目の終わり"},
      {R"({"treatment_minutes": {"enabled": true, "rules": "SC 30"}})", "「treatment_minutes.rules」"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ScratchHome h;
    h.settle_todays_reminder();
    h.run({"--setup"});
    save_settings(h, c.settings);
    std::optional<Proc> watcher(h.start({"--watch"}));
    ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }))
        << watcher->out();

    ScratchHome::put(source_file(kPdf), h.inbox, "予約一覧.pdf");
    ASSERT_TRUE(h.wait_opened(1)) << files::read_all(h.log);
    const std::string page = files::read_all(h.opened().back());
    EXPECT_NE(page.find("ミオラ結果"), std::string::npos);
    EXPECT_NE(page.find(kNotice), std::string::npos);
    EXPECT_NE(page.find(c.key), std::string::npos);
    EXPECT_NE(page.find("初期値"), std::string::npos);
    EXPECT_TRUE(eventually([&] {
      const std::vector<std::string> done = ScratchHome::names(h.done);
      return done.size() == 1 && done[0].ends_with("_予約一覧.pdf");
    })) << files::read_all(h.log);
    EXPECT_FALSE(files::exists(h.errors));
    EXPECT_EQ(count_containing(h.log_lines(), "医院設定.json を使えません（初期値の設定でチェックします）"), 1u)
        << files::read_all(h.log);
    EXPECT_TRUE(watcher->running());
  }
}

}  // namespace
}  // namespace sorune::e2e
