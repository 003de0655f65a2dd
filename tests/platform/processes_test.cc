/*
 * Checks how programs are started, from the command line text to what the child inherits. The
 * Windows quoting is plain string work and is tested on every system. The rest runs real programs
 * through sh and sleep on POSIX systems: run_and_wait must report how a program ended, while
 * start_detached returns at once and leaves its result to be seen in a marker file. The two tests
 * on inherited descriptors look into /proc and so run on Linux only.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

using namespace std::chrono_literals;

TEST(WindowsCommandLine, QuotesOnlyWhatTheParserWouldSplitOrEat) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{"powershell", "-NoProfile"}, "powershell -NoProfile"},
      {{"a", ""}, "a \"\""},
      {{"C:\\Program Files\\sorune\\sorune.exe", "--watch"}, "\"C:\\Program Files\\sorune\\sorune.exe\" --watch"},
      // Backslashes stay single unless a quote follows them.
      {{"C:\\a b\\"}, "\"C:\\a b\\\\\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"a\\\"b"}, "\"a\\\\\\\"b\""},
      {{"C:\\x\\y"}, "C:\\x\\y"},
      {{"$s = 'it''s'; $s.Save()"}, "\"$s = 'it''s'; $s.Save()\""},
      {{"タブ\tあり"}, "\"タブ\tあり\""},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_command_line(c.args), c.want) << c.want;
}

#ifndef _WIN32
TEST(RunAndWait, TellsHowTheProgramEnded) {
  // nullopt sets no time limit.
  RunResult ok = run_and_wait({"sh", "-c", "exit 0"}, std::nullopt);
  EXPECT_TRUE(ok.started && ok.exited && !ok.timed_out);
  EXPECT_EQ(ok.status, 0);

  // The last argument asks for the program's standard error to be collected; with false, as below,
  // err stays empty whatever the program writes.
  RunResult failed = run_and_wait({"sh", "-c", "echo oops >&2; echo out; exit 3"}, 10s, true);
  EXPECT_TRUE(failed.started && failed.exited);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.err, "oops\n");  // standard output is discarded

  RunResult quiet = run_and_wait({"sh", "-c", "echo oops >&2; exit 1"}, std::nullopt, false);
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "");

  // A program that cannot be started is not one that ended with 127.
  RunResult missing = run_and_wait({"sorune-no-such-program-here"}, 10s);
  EXPECT_FALSE(missing.started);
  RunResult exit127 = run_and_wait({"sh", "-c", "exit 127"}, 10s);
  EXPECT_TRUE(exit127.started);
  EXPECT_EQ(exit127.status, 127);

  // $$ is the shell's own process number, so it ends itself by a signal. Such a program was
  // started but did not exit, and its status is not looked at.
  RunResult killed = run_and_wait({"sh", "-c", "kill -9 $$"}, 10s);
  EXPECT_TRUE(killed.started);
  EXPECT_FALSE(killed.exited);

  // An empty argument list names no program and counts as not started.
  EXPECT_FALSE(run_and_wait({}, std::nullopt).started);
}

TEST(RunAndWait, EndsAProgramThatOverrunsItsTime) {
  const auto begin = std::chrono::steady_clock::now();
  RunResult slow = run_and_wait({"sleep", "30"}, 300ms);
  EXPECT_TRUE(slow.started);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_FALSE(slow.exited);
  // The bound is loose for slow machines but below the 30 seconds of the sleep, so waiting the
  // program out would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);
}

// The background sleep inherits the error pipe, so end of file would come only after 30 seconds.
// The end of the shell itself has to settle the result, with the text written up to then.
TEST(RunAndWait, AHelperKeepingTheErrorPipeOpenDoesNotHoldTheCaller) {
  // The shell ends at once while its background child keeps standard error.
  RunResult r = run_and_wait({"sh", "-c", "echo early >&2; sleep 30 & exit 0"}, std::nullopt, true);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "early\n");
}

#ifdef __linux__
TEST(RunAndWait, TheProgramGetsNoneOfOurDescriptors) {
  test_util::TempDir dir;
  const std::string held = dir.sub("held.txt");
  files::write_all(held, "x");
  FILE* f = std::fopen(held.c_str(), "r");  // an inheritable descriptor
  ASSERT_NE(f, nullptr);
  const std::string fd = std::to_string(fileno(f));
  // The shell exits with 9 if the descriptor's number is open in it. The file is closed only after
  // the run, so there is something to inherit while the child starts.
  RunResult r = run_and_wait({"sh", "-c", "test -e /proc/self/fd/" + fd + " && exit 9; exit 0"}, 10s);
  std::fclose(f);
  EXPECT_EQ(r.status, 0) << "descriptor " << fd << " reached the child";
}
#endif

TEST(StartDetached, ReturnsAtOnceAndTheProgramRuns) {
  test_util::TempDir dir;
  const std::string mark = dir.sub("mark");
  const auto begin = std::chrono::steady_clock::now();
  // It does not wait for the program's two seconds.
  start_detached({"sh", "-c", "sleep 2; echo ran > '" + mark + "'"});
  // 1500 ms lies below the two seconds the program sleeps, so a call that waited for it could not
  // pass.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
  // Up to five seconds of polling, enough for the sleep and some delay.
  for (int i = 0; i < 100 && !files::exists(mark); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(files::exists(mark));
  start_detached({"sorune-no-such-program-here"});  // swallowed
}

#ifdef __linux__
TEST(StartDetached, TheProgramRunsApartWithNothingOfOurs) {
  test_util::TempDir dir;
  const std::string mark = dir.sub("mark");
  const std::string held = dir.sub("held.txt");
  files::write_all(held, "x");
  FILE* f = std::fopen(held.c_str(), "r");  // an inheritable descriptor
  ASSERT_NE(f, nullptr);
  const std::string fd = std::to_string(fileno(f));
  // Reports its standard streams, whether it sees our descriptor, and its
  // session (field 6 of its stat line; its name "(sh)" has no space), all
  // taken before its output goes to the mark.
  const std::string script = "p=/proc/$$; s=\"$(readlink $p/fd/0) $(readlink $p/fd/1) $(readlink $p/fd/2)\"; "
                             "if test -e $p/fd/" + fd + "; then s=\"$s held\"; else s=\"$s clean\"; fi; "
                             "echo \"$s $(cut -d' ' -f6 $p/stat)\" > '" + mark + ".part'; mv '" + mark +
                             ".part' '" + mark + "'";
  // The script writes to a .part file and renames it, so the loop below cannot find a half-written
  // mark. The descriptor is still open during this call.
  start_detached({"sh", "-c", script});
  std::fclose(f);
  for (int i = 0; i < 200 && !files::exists(mark); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(files::exists(mark));
  const std::string want = "/dev/null /dev/null /dev/null clean ";
  const std::string got = files::read_all(mark);
  // Has to hold before the next line, which cuts off this prefix and parses the rest as a number.
  ASSERT_EQ(got.substr(0, want.size()), want);
  const long session = std::stol(got.substr(want.size()));
  // A process that only went to the background would keep the session of this test; a different
  // number shows it has one of its own.
  EXPECT_NE(session, static_cast<long>(getsid(0))) << "the program stayed in our session";
}
#endif
#endif

}  // namespace
}  // namespace sorune::platform
