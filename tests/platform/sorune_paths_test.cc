#include "platform/sorune_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#include <sys/wait.h>
#endif

namespace sorune {
namespace {

using test_util::ScopedEnv;
using test_util::TempDir;

// A file system in which exactly the listed folders exist.
internal::IsDir folders(std::set<std::string> existing) {
  // The set is captured by copy, so the returned function stays valid after the argument is gone.
  return [existing](const std::string& p) { return existing.count(p) > 0; };
}

std::string under(const std::string& home, std::initializer_list<const char*> parts) {
  std::string p = home;
  for (const char* part : parts) p = files::join(p, part);
  return p;
}

// The shell's answer comes first, but only if that folder exists. Then come the OneDrive folders,
// Japanese name before English, and the local ones, English before Japanese. The home folder is
// the last resort.
TEST(DesktopRules, WindowsOrder) {
  const std::string home = "/u/花子";
  const std::string od_jp = under(home, {"OneDrive", "デスクトップ"});
  const std::string od_en = under(home, {"OneDrive", "Desktop"});
  const std::string en = under(home, {"Desktop"});
  const std::string jp = under(home, {"デスクトップ"});
  const std::string shell = "/redirected/desk";
  struct Case {
    const char* what;
    std::string shell_answer;
    std::set<std::string> existing;
    std::string want;
  };
  // In the first row all three folders exist, so only the order can pick the shell's answer. In
  // the second the answer is /gone, which is not in the set, and the choice falls to Desktop.
  const std::vector<Case> cases = {
      {"shell answer that exists wins", shell, {shell, od_jp, en}, shell},
      {"shell answer naming a missing folder is ignored", "/gone", {en}, en},
      {"OneDrive Japanese name before English", "", {od_jp, od_en, en, jp}, od_jp},
      {"OneDrive English before the local desktop", "", {od_en, en, jp}, od_en},
      {"local Desktop before デスクトップ", "", {en, jp}, en},
      {"local デスクトップ alone", "", {jp}, jp},
      {"OneDrive itself is no desktop", "", {files::join(home, "OneDrive")}, home},
      {"nothing exists: the home folder", "/gone", {}, home},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::choose_desktop(true, home, c.shell_answer, folders(c.existing)), c.want) << c.what;
  }
}

// Only the two local names are candidates here, Desktop first, and home is returned when neither
// exists.
TEST(DesktopRules, OtherPlatformsOrder) {
  const std::string home = "/home/taro";
  const std::string en = under(home, {"Desktop"});
  const std::string jp = under(home, {"デスクトップ"});
  const std::string od_jp = under(home, {"OneDrive", "デスクトップ"});
  EXPECT_EQ(internal::choose_desktop(false, home, "", folders({en, jp})), en);
  EXPECT_EQ(internal::choose_desktop(false, home, "", folders({jp})), jp);
  // The OneDrive folders are a Windows rule only.
  EXPECT_EQ(internal::choose_desktop(false, home, "", folders({od_jp})), home);
  EXPECT_EQ(internal::choose_desktop(false, home, "", folders({})), home);
  EXPECT_EQ(internal::desktop_candidates(false, home), (std::vector<std::string>{en, jp}));
}

// The executable's folder counts as the bundle only if it holds one of the two marker folders;
// either is enough. Next comes the environment's value, then the source tree if it exists.
TEST(BundleRules, ExecutableFolderThenEnvironmentThenSourceTree) {
  const std::string exe = "/opt/sorune";
  const std::string env = "/srv/shipped";
  const std::string src = "/src/sorune/resources";
  const std::string mascots = files::join(exe, "ソルネちゃん");
  const std::string configs = files::join(exe, "取り込み設定");
  EXPECT_EQ(internal::choose_bundle_dir(exe, env, src, folders({mascots, src})), exe);
  EXPECT_EQ(internal::choose_bundle_dir(exe, env, src, folders({configs, src})), exe);
  // The executable's folder exists but holds no marker, so it is passed over. The environment's
  // folder is not in the set and is chosen all the same: its value is taken without looking at the
  // disk.
  EXPECT_EQ(internal::choose_bundle_dir(exe, env, src, folders({exe, src})), env);
  EXPECT_EQ(internal::choose_bundle_dir(exe, "", src, folders({exe, src})), src);
  // A program moved away from its build machine: its own folder.
  EXPECT_EQ(internal::choose_bundle_dir(exe, "", src, folders({exe})), exe);
  // With no executable folder known, the source tree still serves.
  EXPECT_EQ(internal::choose_bundle_dir("", "", src, folders({src})), src);
}

// A relative path is joined to the current folder, so "--help" becomes /home/taro/作業/--help and
// cannot be read as an option. Quotes, spaces and semicolons stay as they are, since the path is
// one element of the argument list and not shell text.
TEST(OpenCommand, PathIsOneArgumentAndNeverAnOption) {
  const std::string cwd = "/home/taro/作業";
  struct Case {
    bool mac;
    std::string path;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {false, "/tmp/結果 1.html", {"xdg-open", "/tmp/結果 1.html"}},
      {true, "/tmp/a \"quoted\" 'name'; rm -rf ~.html", {"open", "/tmp/a \"quoted\" 'name'; rm -rf ~.html"}},
      {false, "-rf x.html", {"xdg-open", files::join(cwd, "-rf x.html")}},
      {true, "--help", {"open", files::join(cwd, "--help")}},
      {false, "sub/page.html", {"xdg-open", files::join(cwd, "sub/page.html")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_command(c.mac, c.path, cwd), c.want) << c.path;
  }
  // Without a known current folder a dash is still kept from the front.
  EXPECT_EQ(open_command(false, "-x", ""), (std::vector<std::string>{"xdg-open", "./-x"}));
  // An empty path gives an empty command, so there is nothing to run.
  EXPECT_TRUE(open_command(false, "", cwd).empty());
}

// The real folder functions, with the home folder moved into a temporary one.
class HomeOverride : public ::testing::Test {
 protected:
  // The order of these members matters: home_ is built from tmp_, and env_ from home_. They are
  // destroyed in reverse, so env_ goes before the folder it points into.
  TempDir tmp_;
  std::string home_ = tmp_.sub("ユーザー/花子");
  ScopedEnv env_{"SORUNE_HOME", home_};
};

TEST_F(HomeOverride, DataDirIsCreatedWithParentsAndStable) {
  // The home folder must be missing at the start, or the test would not show that data_dir makes
  // the parents too.
  ASSERT_FALSE(files::exists(home_));
  const std::string first = data_dir();
  EXPECT_EQ(first, files::join(home_, "sorune"));
  EXPECT_TRUE(files::is_dir(first));
  files::write_all(files::join(first, "watch_log.txt"), "x");
  // A second call finds the folder in place and must leave its contents alone.
  EXPECT_EQ(data_dir(), first);
  EXPECT_TRUE(files::exists(files::join(first, "watch_log.txt")));
}

// SORUNE_HOME names a plain file here, so no folder can be made below it. The caller still gets
// the path and learns of the trouble only when using it.
TEST_F(HomeOverride, DataDirThatCannotBeMadeIsStillReturned) {
  std::filesystem::create_directories(files::to_path(tmp_.str()));
  files::write_all(tmp_.sub("file"), "not a folder");
  ScopedEnv blocked("SORUNE_HOME", tmp_.sub("file"));
  EXPECT_EQ(data_dir(), files::join(tmp_.sub("file"), "sorune"));
  EXPECT_FALSE(files::is_dir(files::join(tmp_.sub("file"), "sorune")));
}

// On Windows too: under SORUNE_HOME the shell's answer, the real desktop,
// takes no part.
TEST_F(HomeOverride, DesktopDirFollowsTheFoldersOnDisk) {
  std::filesystem::create_directories(files::to_path(home_));
  // The steps build on each other: no desktop folder gives home, then デスクトップ is found, and Desktop
  // goes before it once both exist.
  EXPECT_EQ(desktop_dir(), home_);
  std::filesystem::create_directories(files::to_path(files::join(home_, "デスクトップ")));
  EXPECT_EQ(desktop_dir(), files::join(home_, "デスクトップ"));
  std::filesystem::create_directories(files::to_path(files::join(home_, "Desktop")));
  EXPECT_EQ(desktop_dir(), files::join(home_, "Desktop"));
}

TEST(BundleDir, EnvironmentOrSourceTreeForTheTestProgram) {
  // The test program's own folder holds no shipped files.
  const auto resources = files::to_path(SORUNE_SOURCE_DIR) / "resources";
  {
    ScopedEnv unset("SORUNE_BUNDLE_DIR", std::nullopt);
    // Compares the folders on disk and not their spelling, which may differ for the same place.
    EXPECT_TRUE(std::filesystem::equivalent(files::to_path(bundle_dir()), resources));
  }
  ScopedEnv set("SORUNE_BUNDLE_DIR", "/srv/同梱");
  EXPECT_EQ(bundle_dir(), "/srv/同梱");
}

#if !defined(_WIN32) && !defined(__APPLE__)

// Waits a few seconds for a file that a detached process writes.
bool wait_for(const std::string& path) {
  // 100 tries 50 ms apart, about five seconds, before giving up.
  for (int i = 0; i < 100; ++i) {
    if (files::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// open_path runs a stand-in "xdg-open" found first on PATH, which writes the
// arguments it got; nothing real is opened.
TEST(OpenPath, StartsXdgOpenWithThePathAsItsOnlyArgument) {
  TempDir tmp;
  const std::string log = tmp.sub("args.txt");
  // The script writes the number of arguments, then each one in brackets, so a path split at its
  // spaces would show a count above 1. It renames the finished log into place, so wait_for cannot
  // see it half written.
  files::write_all(tmp.sub("xdg-open"),
                   "#!/bin/sh\n"
                   "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$LOG.part\"\n"
                   "mv \"$LOG.part\" \"$LOG\"\n");
  std::filesystem::permissions(files::to_path(tmp.sub("xdg-open")), std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", tmp.str() + ":/usr/bin:/bin");
  ScopedEnv log_env("LOG", log);

  // A page that does not exist, named relative to the current folder with
  // spaces, quotes and a leading dash.
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(files::to_path(tmp.str()));
  const std::string name = "-n 結果 \"1\" 'a'.html";
  // Read back from the system after the change, since the current folder may be spelled
  // differently from tmp where symbolic links are involved.
  const std::string expected = files::join(files::from_path(std::filesystem::current_path()), name);
  open_path(name);
  // The current folder belongs to the whole process, so it is put back before the assertion below,
  // which may leave the test early.
  std::filesystem::current_path(old_cwd);
  ASSERT_TRUE(wait_for(log));
  EXPECT_EQ(files::read_all(log), "1\n[" + expected + "]\n");
  // The command ran detached: no child of ours is left to reap.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(OpenPath, MissingCommandOrPathReturnsNormally) {
  TempDir tmp;
  ScopedEnv path("PATH", tmp.str());  // no xdg-open anywhere
  EXPECT_NO_THROW(open_path(tmp.sub("なし.html")));
  EXPECT_NO_THROW(open_path(""));
  // waitpid gives -1 when there is no child at all; a child still running would give 0, and one
  // waiting to be reaped its process number.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

#endif

}  // namespace
}  // namespace sorune
