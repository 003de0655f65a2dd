// The Windows platform module against the real system calls: the shell's
// desktop folder, the wide-character environment and paths with Japanese
// names, and the programs it starts.
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/files.h"
#include "platform/path_text.h"
#include "platform/platform.h"
#include "platform/processes.h"
#include "platform/sorune_paths.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

using namespace std::chrono_literals;

TEST(PlatformWin, ShellDesktopIsAnExistingFolder) {
  const std::string desktop = shell_desktop_dir();
  ASSERT_FALSE(desktop.empty());
  EXPECT_TRUE(std::filesystem::is_directory(files::to_path(desktop))) << desktop;
}

// Windows tells an empty variable from a missing one, and so must env: an empty string for the
// first, nullopt for the second. Passing nullptr as the value removes the variable.
TEST(PlatformWin, EnvironmentIsReadInWideForm) {
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", L"C:\\Users\\歯科\\デスクトップ");
  EXPECT_EQ(env("SORUNE_TEST_WIDE"), "C:\\Users\\歯科\\デスクトップ");
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", L"");
  EXPECT_EQ(env("SORUNE_TEST_WIDE"), "");
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", nullptr);
  EXPECT_EQ(env("SORUNE_TEST_WIDE"), std::nullopt);
  // Longer than the first buffer.
  const std::wstring long_value(1000, L'予');
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", long_value.c_str());
  // 予 takes three bytes in UTF-8, so 1000 characters come back as 3000 bytes; a value cut at the
  // first buffer would be shorter.
  EXPECT_EQ(env("SORUNE_TEST_WIDE")->size(), 3000u);
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", nullptr);
}

// 0xD83E is the first half of a surrogate pair, and b cannot complete it. UTF-8 has no form for a
// lone half, so U+FFFD, the bytes EF BF BD, takes its place.
TEST(PlatformWin, ALoneSurrogateInTheEnvironmentBecomesAReplacement) {
  const wchar_t value[] = {L'a', wchar_t(0xD83E), L'b', 0};
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", value);
  // The literal is split because b is a hex digit and would otherwise be read as part of the last
  // \x escape.
  EXPECT_EQ(env("SORUNE_TEST_WIDE"), "a\xEF\xBF\xBD" "b");
  SetEnvironmentVariableW(L"SORUNE_TEST_WIDE", nullptr);
}

// SORUNE_HOME wins while it is set, also with a space and Japanese characters in it. Without it
// the home is USERPROFILE. data_dir also creates the sorune folder it names.
TEST(PlatformWin, HomeIsSoruneHomeElseTheProfile) {
  test_util::TempDir tmp;
  const std::string home = tmp.sub("歯科 医院");
  {
    test_util::ScopedEnv over("SORUNE_HOME", home);
    EXPECT_EQ(home_dir(), home);
    EXPECT_EQ(data_dir(), files::join(home, "sorune"));
    EXPECT_TRUE(std::filesystem::is_directory(files::to_path(files::join(home, "sorune"))));
  }
  test_util::ScopedEnv none("SORUNE_HOME", std::nullopt);
  // The fallback "?" is no possible home folder, so a missing USERPROFILE fails the test.
  EXPECT_EQ(home_dir(), env("USERPROFILE").value_or("?"));
}

TEST(PlatformWin, ExecutablePathIsThisProgram) {
  const std::string exe = exe_path();
  EXPECT_TRUE(files::exists(exe)) << exe;
  EXPECT_EQ(files::from_path(files::to_path(exe).filename()), "platform_tests.exe");
}

TEST(PlatformWin, FilesWithJapaneseNamesRoundTrip) {
  test_util::TempDir tmp;
  const std::string folder = files::join(tmp.sub("デスクトップ"), "sorune_取込");
  std::filesystem::create_directories(files::to_path(files::join(folder, "済み")));
  const std::string file = files::join(folder, "予約一覧〜～.csv");
  files::write_all(file, "患者No\r\n");
  EXPECT_EQ(files::read_all(file), "患者No\r\n");
  // The same name as the wide-character API sees it.
  const std::wstring wide = files::to_path(file).wstring();
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  // The name holds a wave dash (U+301C) and a fullwidth tilde (U+FF5E), which look alike. A
  // conversion through a Japanese code page could merge them; here both must survive as they are.
  EXPECT_NE(wide.find(L"予約一覧\u301c\uff5e.csv"), std::wstring::npos);
  EXPECT_EQ(test_util::names_in(folder), (std::vector<std::string>{"予約一覧〜～.csv", "済み"}));
}

TEST(PlatformWin, RunAndWaitTellsTheExitStatus) {
  RunResult ok = run_and_wait({"cmd", "/c", "exit 0"}, 30s);
  EXPECT_TRUE(ok.started);
  EXPECT_TRUE(ok.exited);
  EXPECT_EQ(ok.status, 0);
  RunResult three = run_and_wait({"cmd", "/c", "exit 3"}, 30s);
  EXPECT_TRUE(three.exited);
  EXPECT_EQ(three.status, 3);
  // A program that cannot be found shows in started, not in an exit status.
  RunResult missing = run_and_wait({"sorune-no-such-program-here"}, 30s);
  EXPECT_FALSE(missing.started);
}

TEST(PlatformWin, StartDetachedRunsTheProgramWithItsArguments) {
  test_util::TempDir tmp;
  // cmd.exe parses its command line its own way: the marker's path has no
  // space, so no argument needs quoting.
  const std::string marker = tmp.sub("起動した.txt");
  const std::string cmd = env("ComSpec").value_or("C:\\windows\\system32\\cmd.exe");
  // cmd itself reads the > as a redirection, so the marker file appears only if the arguments
  // arrived as given.
  start_detached({cmd, "/c", "echo", "started>" + marker});
  // Nothing reports when a detached program is done, so the marker is polled for up to 200 times
  // 50 ms, ten seconds.
  for (int i = 0; i < 200 && !files::exists(marker); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(files::exists(marker));
  start_detached({"C:\\no\\such\\program.exe"});  // swallowed
}

}  // namespace
}  // namespace sorune::platform
