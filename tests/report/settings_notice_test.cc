/*
 * Checks the notice put on top of a page when the settings file cannot be used, and the links from
 * a page to the screens kept in the data folder. The fixture gives a test its own folder and a
 * fixed page; a test writes the settings file, has LiveSettings read it and searches the HTML that
 * with_settings_notice returns. The wording follows the state LiveSettings holds, so a rewritten
 * file counts only after refresh(). The link test needs no settings file and compares addresses
 * alone.
 */
#include "report/settings_notice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/path_text.h"
#include "report/page_helpers.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

class SettingsNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorune_notice_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = files::join(files::from_path(dir_), "医院設定.json");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
  const std::string page_ = "<html><body>\n<h1>結果</h1></body></html>";
};

// The notice says which file, what is wrong, which settings were used, and
// leads to the settings screen; nothing of the file's text can break out.
TEST_F(SettingsNoticeTest, SaysWhatIsWrongAndWhichSettingsWereUsed) {
  // Only slot_min is refused here; the clinic name is text, as it should be. The notice quotes the
  // refused value, so that is where a raw tag would show.
  files::write_all(path_, R"({"clinic_name": "<b>歯科</b>", "slot_min": "<script>"})");
  LiveSettings live(path_);
  const std::string html = with_settings_notice(page_, live, "sorune設定画面.html");
  EXPECT_NE(html.find("<body>\n<div class=\"notice\""), std::string::npos);  // on top of everything
  EXPECT_NE(html.find("医院設定.json の設定を使えませんでした"), std::string::npos);
  EXPECT_NE(html.find(esc(path_)), std::string::npos) << html;
  EXPECT_NE(html.find("slot_min"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("初期値"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"sorune設定画面.html\""), std::string::npos);

  // Mended, then broken again: the settings read before are the ones used.
  files::write_all(path_, R"({"clinic_name": "みどり歯科"})");
  live.refresh();
  EXPECT_EQ(with_settings_notice(page_, live, "x"), page_);
  files::write_all(path_, R"({"clinic_name": "みどり歯科",})");
  // The two saves may share a clock tick; a time five seconds ahead tells them apart.
  fs::last_write_time(files::to_path(path_), fs::file_time_type::clock::now() + std::chrono::seconds(5));
  live.refresh();
  const std::string again = with_settings_notice(page_, live, "x");
  EXPECT_NE(again.find("前に読み込めた設定のまま"), std::string::npos);
  EXPECT_EQ(again.find("初期値"), std::string::npos);
}

// The way back to the last good copy is offered only while the copy is
// there; the screen's address keeps its form with the restore part added.
TEST_F(SettingsNoticeTest, LeadsToTheLastGoodCopyWhileThereIsOne) {
  struct Case {
    const char* what;
    bool copy;
    std::string href;
  };
  const std::vector<Case> cases = {
      {"no copy", false, "sorune設定画面.html"},
      {"a copy beside the page", true, "sorune設定画面.html"},
      {"a copy, the page elsewhere", true, "file:///tmp/sorune/%E8%A8%AD.html"},
  };
  const std::string copy = files::join(files::from_path(dir_), SETTINGS_BACKUP_NAME);
  // Refused as below 1, so there is a notice in each case and this file is no source for a copy.
  files::write_all(path_, R"({"slot_min": 0})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(files::to_path(copy));
    if (c.copy) files::write_all(copy, R"({"slot_min": 15})");
    LiveSettings live(path_);
    const std::string html = with_settings_notice(page_, live, c.href);
    EXPECT_NE(html.find("<a href=\"" + esc(c.href) + "\""), std::string::npos) << html;
    // The first two cases share an address and the last two share having a copy, so the restore
    // link is tied to the copy, not to where the page lies. Comparing with c.copy also catches a
    // link offered without one.
    EXPECT_EQ(html.find("<a href=\"" + esc(c.href) + "#restore\"") != std::string::npos, c.copy) << html;
    EXPECT_EQ(html.find("最後に使えた設定は、同じフォルダの「医院設定_バックアップ.json」に残してあります。") !=
                  std::string::npos,
              c.copy)
        << html;
    EXPECT_EQ(files::read_all(path_), R"({"slot_min": 0})") << "the notice only reads";
  }
}

TEST_F(SettingsNoticeTest, TheScreenIsLinkedByNameBesideItElseByItsAddress) {
  const std::string data = files::from_path(dir_);
  EXPECT_EQ(settings_screen_href(data, data), "sorune設定画面.html");
  EXPECT_EQ(data_page_href(data, data, "取り込み設定画面.html"), "取り込み設定画面.html");
  // The same folder spelled another way: the folders must be compared as places, not as text, or
  // the bare name would turn into a full address.
  EXPECT_EQ(settings_screen_href(data + "/.", data), "sorune設定画面.html");
  const std::string elsewhere = settings_screen_href(fs::temp_directory_path().string(), data);
  EXPECT_EQ(elsewhere.rfind("file:///", 0), 0u) << elsewhere;
  EXPECT_NE(elsewhere.find("%E8%A8%AD%E5%AE%9A%E7%94%BB%E9%9D%A2.html"), std::string::npos) << elsewhere;
  const std::string import_screen = data_page_href(fs::temp_directory_path().string(), data, "取り込み設定画面.html");
  EXPECT_EQ(import_screen, internal::file_url(files::join(data, "取り込み設定画面.html")));

  // A drive path gets a third slash, while a network path puts its server where a host stands. A
  // raw # would begin a fragment and cut the name short, and a raw quote would end the href.
  struct Case {
    const char* path;
    const char* url;
  } cases[] = {
      {"/home/受付 1/sorune/a.html", "file:///home/%E5%8F%97%E4%BB%98%201/sorune/a.html"},
      {"C:\\Users\\o'brien\\sorune\\a.html", "file:///C:/Users/o%27brien/sorune/a.html"},
      {"\\\\server\\share\\a#b.html", "file://server/share/a%23b.html"},
      {"/x/\"q\"<>&.html", "file:///x/%22q%22%3C%3E%26.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(internal::file_url(c.path), c.url) << c.path;
}

}  // namespace
}  // namespace sorune
