// The setup mode and the failure box, with the real program in scratch home
// folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "settings/sorune_settings.h"
#include "shell/desktop_entry.h"
#include "shell/setup.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

// The bundle folder the built program uses: the one beside it.
std::string bundle(const std::string& rel) {
  return files::join(files::from_path(files::to_path(sorune_exe()).parent_path()), rel);
}

fs::file_time_type mtime(const std::string& path) { return fs::last_write_time(files::to_path(path)); }

TEST(SetupMode, FirstRunCreatesWhatIsMissingAndSaysSo) {
  ScratchHome h;
  RunOutput r = h.run({"--setup"});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out,
            "soruneの準備ができました。\n\n作成したもの:\n・医院設定.json\n・取り込み設定フォルダ\n・自動起動の登録\n"
            "・デスクトップの「rovuzu」\n\n設定の保存先:\n" +
                h.data + "\n");

  // The settings file: the defaults in their indented form, no BOM, no
  // final line end.
  const std::string settings = files::join(h.data, "医院設定.json");
  EXPECT_EQ(files::read_all(settings), files::with_platform_line_ends(settings_file_text(DEFAULTS())));

  // The configurations and pages of the bundle, with their times.
  const std::vector<std::string> configs = ScratchHome::names(bundle("取り込み設定"));
  ASSERT_FALSE(configs.empty());
  EXPECT_EQ(ScratchHome::names(files::join(h.data, "取り込み設定")), configs);
  for (const std::string& name : configs) {
    const std::string copy = files::join(files::join(h.data, "取り込み設定"), name);
    EXPECT_EQ(files::read_all(copy), files::read_all(bundle("取り込み設定/" + name))) << name;
    EXPECT_EQ(mtime(copy), mtime(bundle("取り込み設定/" + name))) << name;
  }
  // The settings page carries the data folder, for saying where its file goes.
  for (const char* page : {"sorune設定画面.html", "ソルネちゃんのQ&A.html", "ようこそ.html", "取り込み設定画面.html"}) {
    const std::string copy = files::join(h.data, page);
    ASSERT_TRUE(files::exists(copy)) << page;
    const std::string shipped = files::read_all(bundle(page));
    const bool settings_page = std::string(page) == "sorune設定画面.html";
    EXPECT_EQ(files::read_all(copy), settings_page ? settings_page_text(shipped, h.data) : shipped) << page;
    if (settings_page) {
      EXPECT_NE(files::read_all(copy), shipped);
    }
    EXPECT_EQ(mtime(copy), mtime(bundle(page))) << page;
  }

  // The drop folder with 済み and its readme, but no エラー yet.
  EXPECT_EQ(ScratchHome::names(h.inbox), (std::vector<std::string>{"このフォルダについて.txt", "済み"}));
  // The setup mode starts no watcher and opens nothing; it marks the
  // launcher trusted through gio (started detached: waited for here, since
  // until it runs gio the started process still looks like sorune).
  EXPECT_TRUE(eventually([&] { return !h.gio_calls().empty(); }, 10s));
  EXPECT_TRUE(h.opened().empty());
  EXPECT_FALSE(files::exists(h.log));
  EXPECT_TRUE(h.live_processes().empty());
  EXPECT_EQ(ScratchHome::names(h.desktop), (std::vector<std::string>{"rovuzu.desktop", "sorune_取込"}));

  // The log-in entry and the launcher start this very program (the real
  // file, as /proc names it), with the mascot of its bundle as the icon.
  const std::string exe = files::from_path(fs::canonical(files::to_path(sorune_exe())));
  const std::string icon = bundle("ソルネちゃん/web/ソルネちゃん_ver5.jpg");
  ASSERT_TRUE(files::exists(icon));
  const std::string entry = files::join(h.autostart, "sorune-watch.desktop");
  const std::string launcher = files::join(h.desktop, "rovuzu.desktop");
  EXPECT_EQ(files::read_all(entry), autostart_entry_text(exe, icon));
  EXPECT_NE(files::read_all(entry).find("\nExec=" + exe + " --watch\n"), std::string::npos);
  EXPECT_EQ(files::read_all(launcher), launcher_entry_text(exe, icon));
  EXPECT_NE(fs::status(files::to_path(launcher)).permissions() & fs::perms::others_exec, fs::perms::none);
  EXPECT_EQ(h.gio_calls(), std::vector<std::string>{"set " + launcher + " metadata::trusted true"});

  // A second setup right after makes nothing and says nothing, and leaves
  // an entry the user edited as it is.
  const auto settings_time = mtime(settings);
  const std::string edited = "[Desktop Entry]\nType=Application\nName=見張り\nExec=/bin/true\nHidden=true\n";
  files::write_all(entry, edited);
  r = h.run({"--setup"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(mtime(settings), settings_time);
  EXPECT_EQ(files::read_all(entry), edited);
  EXPECT_EQ(files::read_all(launcher), launcher_entry_text(exe, icon));
  EXPECT_EQ(h.gio_calls().size(), 1u);

  // A deleted launcher comes back, and only it is listed.
  fs::remove(files::to_path(launcher));
  r = h.run({"--setup"});
  EXPECT_EQ(r.out, "soruneの準備ができました。\n\n作成したもの:\n・デスクトップの「rovuzu」\n\n設定の保存先:\n" + h.data + "\n");
  EXPECT_EQ(files::read_all(launcher), launcher_entry_text(exe, icon));
}

TEST(SetupMode, TheLogInEntryGoesIntoXdgConfigHome) {
  ScratchHome h;
  test_util::TempDir config;
  h.env["XDG_CONFIG_HOME"] = config.str();
  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  EXPECT_EQ(ScratchHome::names(files::join(config.str(), "autostart")), std::vector<std::string>{"sorune-watch.desktop"});
  EXPECT_FALSE(files::exists(h.autostart));
}

TEST(SetupMode, RepairsOnlyWhatIsMissing) {
  ScratchHome h;
  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  const std::string qa = files::join(h.data, "ソルネちゃんのQ&A.html");
  const std::string readme = files::join(h.inbox, "このフォルダについて.txt");
  const std::string screen = files::join(h.data, "sorune設定画面.html");
  files::write_all(qa, "医院で書き換えたページ");
  files::write_all(screen, "医院で書き換えた設定画面");
  files::write_all(readme, "医院のメモ");
  fs::remove(files::to_path(files::join(h.data, "医院設定.json")));
  fs::remove(files::to_path(files::join(h.data, "ようこそ.html")));

  RunOutput r = h.run({"--SETUP"});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "soruneの準備ができました。\n\n作成したもの:\n・医院設定.json\n\n設定の保存先:\n" + h.data + "\n");
  EXPECT_EQ(files::read_all(files::join(h.data, "医院設定.json")), files::with_platform_line_ends(settings_file_text(DEFAULTS())));
  EXPECT_EQ(files::read_all(qa), "医院で書き換えたページ");        // never replaced
  EXPECT_EQ(files::read_all(screen), "医院で書き換えた設定画面");  // nor filled in again
  EXPECT_TRUE(files::exists(files::join(h.data, "ようこそ.html")));  // copied again, silently
  EXPECT_EQ(files::read_all(readme), "医院のメモ");

  // A deleted readme comes back.
  fs::remove(files::to_path(readme));
  EXPECT_EQ(h.run({"--setup"}).out, "");
  EXPECT_EQ(files::read_all(readme).rfind("\xEF\xBB\xBF🦷 sorune（ソルネ）の 予約一覧おきば\n", 0), 0u);
}

TEST(SetupMode, AnExistingConfigurationFolderIsNeverFilled) {
  ScratchHome h;
  fs::create_directories(files::to_path(files::join(h.data, "取り込み設定")));
  RunOutput r = h.run({"--setup"});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out,
            "soruneの準備ができました。\n\n作成したもの:\n・医院設定.json\n・自動起動の登録\n・デスクトップの「rovuzu」\n\n"
            "設定の保存先:\n" +
                h.data + "\n");
  EXPECT_TRUE(ScratchHome::names(files::join(h.data, "取り込み設定")).empty());
}

TEST(SetupMode, WithoutADesktopFolderTheDropFolderIsInTheHomeFolder) {
  ScratchHome h(/*desktop=*/false);
  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  EXPECT_TRUE(files::is_dir(files::join(h.home, "sorune_取込/済み")));
}

TEST(FailureBox, EveryModeEndsWithTheBoxAndExitCode1) {
  struct Case {
    const char* what;
    std::function<void(ScratchHome&)> arrange;
    std::string in_trace;
  };
  const std::vector<Case> cases = {
      {"the drop folder cannot be made",
       [](ScratchHome& h) { files::write_all(h.inbox, "a file where the folder belongs"); }, "FileError: "},
      {"the data folder is a file", [](ScratchHome& h) { files::write_all(h.data, "x"); }, "FileError: "},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"", "--setup", "--watch"}) {
      SCOPED_TRACE(std::string(c.what) + " / mode '" + mode + "'");
      ScratchHome h;
      c.arrange(h);
      RunOutput r = h.run(std::string(mode).empty() ? std::vector<std::string>{} : std::vector<std::string>{mode}, 30s);
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.out.rfind("エラーが発生しました。\n\n", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(c.in_trace), std::string::npos) << r.out;
      // The trace ends with its own line end, the notice with one more.
      EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n") << r.out;
      EXPECT_TRUE(h.opened().empty());
      EXPECT_TRUE(h.live_processes().empty());
    }
  }
}

}  // namespace
}  // namespace sorune::e2e
