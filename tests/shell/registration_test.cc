// The log-in registration and the desktop shortcut, link or launcher, for
// Windows and macOS described by fakes, so that their rules run on any
// machine, and for the free desktops in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "shell/autostart.h"
#include "shell/desktop_entry.h"
#include "shell/setup.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using test_util::TempDir;

// Hands register_autostart a Registration built from fakes and compares three things: the list of
// items it says it made, the calls the fakes recorded, and the files left in a temporary folder.
// One base Registration is set up in the fixture, and helpers copy it and fill in what a platform
// needs. The copied callbacks still point at the fixture, so a test can clear the records or flip
// an outcome flag between two runs. The last test uses no fixture and runs _mac_autostart itself
// against a script on PATH.
struct ShortcutCall {
  std::string link, target, args;
  // Memberwise equality lets EXPECT_EQ compare whole vectors, so the number and order of calls are
  // checked along with the strings.
  bool operator==(const ShortcutCall&) const = default;
};

class RegistrationTest : public ::testing::Test {
 protected:
  RegistrationTest() {
    // The desktop folder is made for every test, while startup_ stays a bare path until a test
    // creates it; the test without a Startup folder depends on that.
    fs::create_directories(files::to_path(desktop_));
    reg_.exe = "C:\\Program Files\\sorune\\sorune.exe";
    reg_.desktop = desktop_;
    // The fake shortcut maker records the call and, when it succeeds,
    // leaves the file as PowerShell would.
    reg_.make_shortcut = [this](const std::string& link, const std::string& target, const std::string& args) {
      // Recorded before the outcome is decided, so failed attempts are counted as well.
      calls_.push_back({link, target, args});
      if (!shortcut_ok_) return false;
      files::write_all(link, "lnk");
      return true;
    };
    // Returning false here covers both a failure and an unchanged agent: either way nothing may be
    // listed as made.
    reg_.mac_autostart = [this](const std::string& exe) {
      agent_exes_.push_back(exe);
      return agent_ok_;
    };
  }
  Registration windows() {
    Registration r = reg_;
    r.windows = true;
    r.mac = false;
    r.startup = startup_;
    return r;
  }
  // The bundle in mac_app_root lies in the temporary folder, away from the path in exe, so a link
  // target worked out from exe would fail the check.
  Registration mac() {
    Registration r = reg_;
    r.windows = false;
    r.mac = true;
    r.exe = "/Applications/sorune.app/Contents/MacOS/sorune";
    r.mac_app_root = dir_.sub("sorune.app");
    return r;
  }
  // Starts from an empty list each time, so a second run shows what that run made and nothing from
  // the first.
  MadeList run(const Registration& r) {
    MadeList made;
    register_autostart(r, made);
    return made;
  }

  // Must stay above the paths below: members are initialized in declaration order, and their
  // initializers call dir_.sub().
  TempDir dir_;
  std::string desktop_ = dir_.sub("Desktop");
  std::string startup_ = dir_.sub("Startup");
  Registration reg_;
  std::vector<ShortcutCall> calls_;
  std::vector<std::string> agent_exes_;
  // Both flags are read when a callback runs, not when a Registration is copied, so changing them
  // affects copies made earlier too.
  bool shortcut_ok_ = true;
  bool agent_ok_ = true;
};

TEST_F(RegistrationTest, WindowsFirstRunMakesBothShortcutsInOrder) {
  // The autostart shortcut is attempted only if this folder exists; the next test shows the run
  // without it.
  fs::create_directories(files::to_path(startup_));
  EXPECT_EQ(run(windows()), (MadeList{"自動起動の登録", "デスクトップの「rovuzu」"}));
  EXPECT_EQ(calls_, (std::vector<ShortcutCall>{
                        {files::join(startup_, "sorune見張り.lnk"), reg_.exe, "--watch"},
                        {files::join(desktop_, "rovuzu.lnk"), reg_.exe, ""},
                    }));
  // Existing shortcuts are never rewritten, wherever the executable is now.
  calls_.clear();
  // The first run left both .lnk files behind through the fake. A changed exe must not make the
  // second run replace them.
  Registration moved = windows();
  moved.exe = "D:\\elsewhere\\sorune.exe";
  EXPECT_EQ(run(moved), MadeList{});
  EXPECT_TRUE(calls_.empty());
}

TEST_F(RegistrationTest, WindowsWithoutStartupFolderStillMakesTheDesktopShortcut) {
  // The missing folder is neither created nor reported as an error; its item is simply absent from
  // the list and no shortcut call is made for it.
  EXPECT_EQ(run(windows()), MadeList{"デスクトップの「rovuzu」"});
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].link, files::join(desktop_, "rovuzu.lnk"));

  // APPDATA unset: the Startup folder is a relative name that is not there.
  calls_.clear();
  // With the desktop shortcut in place, the Startup one is the only item that could still be made,
  // so an empty list and no calls prove it was skipped.
  files::write_all(files::join(desktop_, "rovuzu.lnk"), "old");
  Registration no_appdata = windows();
  no_appdata.startup = "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
  EXPECT_EQ(run(no_appdata), MadeList{});
  EXPECT_TRUE(calls_.empty());
}

TEST_F(RegistrationTest, WindowsFailedShortcutsAreLeftOutAndTriedAgain) {
  fs::create_directories(files::to_path(startup_));
  shortcut_ok_ = false;
  EXPECT_EQ(run(windows()), MadeList{});
  // Two calls although the first one failed: a failed autostart shortcut does not stop the desktop
  // one.
  EXPECT_EQ(calls_.size(), 2u);
  shortcut_ok_ = true;
  // The failing fake wrote no file, so nothing marks the work as done and both are attempted
  // again.
  EXPECT_EQ(run(windows()), (MadeList{"自動起動の登録", "デスクトップの「rovuzu」"}));
}

#ifndef _WIN32  // symbolic links need privileges there
TEST_F(RegistrationTest, MacRegistersTheAgentAndLinksTheBundle) {
  EXPECT_EQ(run(mac()), (MadeList{"自動起動の登録", "デスクトップの「rovuzu」"}));
  EXPECT_EQ(agent_exes_, std::vector<std::string>{"/Applications/sorune.app/Contents/MacOS/sorune"});
  const fs::path link = files::to_path(files::join(desktop_, "rovuzu"));
  // Asserted first because read_symlink throws when the path is not a link. is_symlink looks at
  // the link itself and does not follow it.
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(files::from_path(fs::read_symlink(link)), dir_.sub("sorune.app"));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(RegistrationTest, MacLeavesAnExistingOrBrokenLinkAlone) {
  struct Case {
    const char* what;
    bool target_exists;
  };
  for (const Case c : {Case{"link to an existing bundle", true}, Case{"link whose target has vanished", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path link = files::to_path(files::join(desktop_, "rovuzu"));
    std::error_code ec;
    // Clears the link of the previous round. The error_code form keeps the first round, where
    // there is none, from throwing.
    fs::remove(link, ec);
    const std::string old_target = dir_.sub("old.app");
    if (c.target_exists) fs::create_directories(files::to_path(old_target));
    // Creating a link does not need its target. In the second case a check that follows links
    // would report nothing there, so the registration has to look at the link itself.
    fs::create_symlink(files::to_path(old_target), link);
    agent_ok_ = false;  // the agent file is unchanged: launchd is not touched
    EXPECT_EQ(run(mac()), MadeList{});
    EXPECT_EQ(files::from_path(fs::read_symlink(link)), old_target);
    // The second case needs this folder gone, otherwise its link would not be broken.
    fs::remove_all(files::to_path(old_target), ec);
  }
}

#endif

#ifndef _WIN32  // the entries' mode and links are POSIX matters
// Takes the desktop folder, the recorders and run() from the base fixture, so these tests can also
// show that the Windows and macOS callbacks stay unused.
class FreeDesktopRegistrationTest : public RegistrationTest {
 protected:
  // With windows and mac both false, the registration writes desktop entries. The trust callback
  // returns nothing, so it can be recorded but cannot influence the list.
  Registration freedesktop() {
    Registration r = reg_;
    r.windows = false;
    r.mac = false;
    r.exe = "/home/花子/.local/lib/sorune/sorune";
    r.autostart = autostart_;
    r.icon = "/home/花子/.local/lib/sorune/ソルネちゃん/web/ソルネちゃん_ver5.jpg";
    r.trust_launcher = [this](const std::string& launcher) { trusted_.push_back(launcher); };
    return r;
  }
  std::string autostart_ = dir_.sub("config/autostart");  // made by the registration
  std::string entry_ = files::join(autostart_, "sorune-watch.desktop");
  std::string launcher_ = files::join(desktop_, "rovuzu.desktop");
  std::vector<std::string> trusted_;
};

TEST_F(FreeDesktopRegistrationTest, FirstRunWritesBothEntriesAndTrustsTheLauncher) {
  const Registration r = freedesktop();
  EXPECT_EQ(run(r), (MadeList{"自動起動の登録", "デスクトップの「rovuzu」"}));
  // The expected text comes from the same functions with the same exe and icon: this checks which
  // text lands in which file, not its wording.
  EXPECT_EQ(files::read_all(entry_), autostart_entry_text(r.exe, r.icon));
  EXPECT_EQ(files::read_all(launcher_), launcher_entry_text(r.exe, r.icon));
  EXPECT_NE(fs::status(files::to_path(launcher_)).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(trusted_, std::vector<std::string>{launcher_});
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(agent_exes_.empty());
}

TEST_F(FreeDesktopRegistrationTest, ExistingEntriesStayAndOnlyTheMissingOneIsListed) {
  // An assertion, since everything below needs both files to exist.
  ASSERT_EQ(run(freedesktop()).size(), 2u);
  files::write_all(entry_, "[Desktop Entry]\nHidden=true\n");  // the user switched it off
  trusted_.clear();
  Registration moved = freedesktop();
  moved.exe = "/opt/sorune/sorune";
  EXPECT_EQ(run(moved), MadeList{});
  EXPECT_EQ(files::read_all(entry_), "[Desktop Entry]\nHidden=true\n");
  // Compared with the first exe, not the moved one: an existing launcher keeps its old path.
  EXPECT_EQ(files::read_all(launcher_), launcher_entry_text(freedesktop().exe, freedesktop().icon));
  EXPECT_TRUE(trusted_.empty());

  // The launcher deleted: made again, alone.
  fs::remove(files::to_path(launcher_));
  // The autostart entry is still there, switched off, so it is not listed. The new launcher gets
  // the exe of this run, /opt/sorune/sorune.
  EXPECT_EQ(run(moved), MadeList{"デスクトップの「rovuzu」"});
  EXPECT_EQ(files::read_all(launcher_), launcher_entry_text(moved.exe, moved.icon));
  EXPECT_EQ(trusted_, std::vector<std::string>{launcher_});
}

TEST_F(FreeDesktopRegistrationTest, FailuresLeaveEntriesOut) {
  struct Case {
    const char* what;
    // Runs after the cleanup of the round, and may alter the Registration or prepare the disk.
    std::function<void(Registration&)> arrange;
    MadeList want;
  };
  // An empty exe stops both items. An obstacle to one item leaves the other unaffected, and a
  // broken link counts as an existing launcher.
  const std::vector<Case> cases = {
      {"the running executable is unknown", [](Registration& r) { r.exe = ""; }, {}},
      {"a file where the autostart folder belongs",
       [this](Registration&) {
         fs::create_directories(files::to_path(dir_.sub("config")));
         files::write_all(autostart_, "a file");
       },
       {"デスクトップの「rovuzu」"}},
      {"a broken link where the launcher belongs",
       [this](Registration&) { fs::create_symlink(files::to_path(dir_.sub("gone.desktop")), files::to_path(launcher_)); },
       {"自動起動の登録"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Removes config whether autostart inside it is a folder or the plain file from the second
    // case.
    fs::remove_all(files::to_path(dir_.sub("config")), ec);
    fs::remove(files::to_path(launcher_), ec);
    trusted_.clear();
    Registration r = freedesktop();
    c.arrange(r);
    EXPECT_EQ(run(r), c.want);
    // Trust is asked for only after a launcher was really written, which among these cases is the
    // second alone.
    EXPECT_EQ(trusted_.size(), c.want == MadeList{"デスクトップの「rovuzu」"} ? 1u : 0u);
    // Writing through the broken link would have created its target.
    EXPECT_FALSE(files::exists(dir_.sub("gone.desktop")));
  }
}
#endif

#if !defined(_WIN32)
// The launch agent writer itself, with a stand-in launchctl on PATH (it is
// plain file work and two commands, so it runs on Linux as well).
TEST(MacAutostart, WritesAndLoadsOnlyWhenTheContentChanges) {
  TempDir dir;
  test_util::ScopedEnv home("SORUNE_HOME", dir.sub("home"));
  test_util::ScopedEnv path("PATH", dir.sub("bin") + ":/usr/bin:/bin");
  const std::string calls = dir.sub("launchctl_calls.txt");
  const std::string fake = dir.sub("bin/launchctl");
  auto launchctl_present = [&](bool present) {
    std::error_code ec;
    fs::remove(files::to_path(fake), ec);
    if (!present) return;
    fs::create_directories(files::to_path(dir.sub("bin")));
    // Appends one line per call, so an unload followed by a load gives two lines in that order.
    files::write_all(fake, "#!/bin/sh\necho \"$1 $2\" >> '" + calls + "'\nexit 3\n");
    fs::permissions(files::to_path(fake), fs::perms::owner_all);
  };
  // Deletes the log after reading it, so each step sees its own calls and no earlier ones.
  auto calls_made = [&] {
    std::string text = files::exists(calls) ? files::read_all(calls) : "";
    std::error_code ec;
    fs::remove(files::to_path(calls), ec);
    return text;
  };
  const std::string agent = launch_agent_path(dir.sub("home"));
  const std::string exe = "/Applications/sorune.app/Contents/MacOS/sorune";
  const std::string moved = "/Users/花子/Applications/sorune.app/Contents/MacOS/sorune";

  struct Step {
    const char* what;
    std::string exe;
    bool launchctl;
    bool want;
    std::string want_calls;
  };
  // The steps share one agent file and must run in this order. The content changes at steps 1, 3
  // and 4. Step 4 returns false although it writes, and because the file is then current, step 5
  // finds nothing to do.
  const std::vector<Step> steps = {
      // Statuses of launchctl are not looked at (the stand-in ends with 3).
      {"first setup: folder made, written, unloaded and loaded", exe, true, true,
       "unload " + agent + "\nload " + agent + "\n"},
      {"same content: nothing touched", exe, true, false, ""},
      {"the application moved: rewritten and reloaded", moved, true, true,
       "unload " + agent + "\nload " + agent + "\n"},
      {"moved back without launchctl: written, not reported", exe, false, false, ""},
      {"later setups find the file unchanged", exe, true, false, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    launchctl_present(s.launchctl);
    EXPECT_EQ(_mac_autostart(s.exe), s.want);
    // Holds after every step, including those that return false: the result tells about loading a
    // changed agent, not about whether the file is right.
    EXPECT_EQ(files::read_all(agent), launch_agent_text(s.exe));
    EXPECT_EQ(calls_made(), s.want_calls);
  }
}
#endif

}  // namespace
}  // namespace sorune
