// say on Linux, with a stand-in zenity on PATH: the box when it can be
// shown, the text on standard output whenever it cannot.
#include "shell/say.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

#if !defined(_WIN32) && !defined(__APPLE__)

using test_util::ScopedEnv;
using test_util::TempDir;

// Standard output of a call, through a file in place of descriptor 1.
template <typename F>
std::string stdout_of(const TempDir& dir, F&& call) {
  const std::string path = dir.sub("stdout.txt");
  // Text still buffered from earlier output would otherwise end up in the file.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  FILE* f = std::fopen(path.c_str(), "w");
  // Swapping the descriptor itself also catches output that bypasses the stdout stream or comes
  // from a child process.
  dup2(fileno(f), STDOUT_FILENO);
  call();
  // Must come before the descriptor is restored, or buffered text from the call would go to the
  // real output and be missing from the file.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(f);
  return files::read_all(path);
}

class SayTest : public ::testing::Test {
 protected:
  // A zenity that records its arguments, says `err` on standard error and
  // ends with `status`.
  void fake_zenity(int status, const std::string& err = "") {
    // The script writes one argument per line and overwrites the log, so the log describes the
    // latest call. A text with line breaks covers several lines there. err stands between single
    // quotes in the script and must not contain one.
    const std::string script = dir_.sub("bin/zenity");
    std::filesystem::create_directories(files::to_path(dir_.sub("bin")));
    files::write_all(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + calls_ +
                                 "'\nprintf '%s' '" + err + "' >&2\nexit " + std::to_string(status) + "\n");
    chmod(script.c_str(), 0755);
  }
  bool zenity_called() { return files::exists(calls_); }

  TempDir dir_;
  std::string calls_ = dir_.sub("zenity_args.txt");
  ScopedEnv path_{"PATH", dir_.sub("bin") + ":/usr/bin:/bin"};
  // Unset so that DISPLAY alone decides, unless a test sets Wayland itself.
  ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(SayTest, ShowsTheBoxThroughZenity) {
  ScopedEnv display("DISPLAY", ":42");
  fake_zenity(0);
  // The empty result shows that a text shown in the box is not printed as well. Its special
  // characters must arrive unchanged, which goes together with --no-markup.
  EXPECT_EQ(stdout_of(dir_, [] { say("一行目\n<二行目> & C:\\x", "sorune エラー", NoticeKind::error); }), "");
  EXPECT_EQ(files::read_all(calls_),
            "--error\n--title=sorune エラー\n--text=一行目\n<二行目> & C:\\x\n--no-markup\n");

  fake_zenity(0);
  // Title and kind are left out here, which checks their defaults: sorune and the information box.
  stdout_of(dir_, [] { say("お知らせ"); });
  EXPECT_EQ(files::read_all(calls_), "--info\n--title=sorune\n--text=お知らせ\n--no-markup\n");
}

TEST_F(SayTest, FallsBackToStandardOutputWhenNoBoxCanBeShown) {
  struct Case {
    const char* what;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
    bool zenity_present;
    int status;
    std::string err;
    bool want_stdout;
    bool want_zenity_called;
  };
  // Status 1 alone does not decide: with an empty error output it means the user closed the box,
  // so nothing is printed; with an error message the box never appeared and the text goes to
  // standard output.
  const std::vector<Case> cases = {
      {"no display at all", std::nullopt, std::nullopt, true, 0, "", true, false},
      {"empty DISPLAY", "", std::nullopt, true, 0, "", true, false},
      {"Wayland only", std::nullopt, "wayland-0", true, 0, "", false, true},
      {"zenity missing", ":42", std::nullopt, false, 0, "", true, false},
      {"display cannot be opened", ":42", std::nullopt, true, 1, "Gtk-WARNING **: cannot open display: :42", true,
       true},
      {"box closed without OK", ":42", std::nullopt, true, 1, "", false, true},
      {"zenity fails otherwise", ":42", std::nullopt, true, 255, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // The script and log of the previous case have to go, because zenity_called() only asks
    // whether the log exists.
    std::filesystem::remove_all(files::to_path(dir_.sub("bin")), ec);
    std::filesystem::remove(files::to_path(calls_), ec);
    if (c.zenity_present) fake_zenity(c.status, c.err);
    // std::nullopt unsets the variable while an empty string sets it to nothing; both must count
    // as no display.
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    std::string out = stdout_of(dir_, [] { say("取り込みフォルダに予約一覧がありません。\n\n/x/sorune_取込"); });
    EXPECT_EQ(out, c.want_stdout ? "取り込みフォルダに予約一覧がありません。\n\n/x/sorune_取込\n" : "");
    EXPECT_EQ(zenity_called(), c.want_zenity_called);
  }
}

TEST_F(SayTest, AnOutputNobodyReadsDoesNotEndTheProgram) {
  ScopedEnv display("DISPLAY", std::nullopt);
  for (bool closed_pipe : {true, false}) {
    SCOPED_TRACE(closed_pipe ? "pipe without reader" : "closed descriptor");
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the reading end closed, a write to the pipe fails and raises SIGPIPE, which ends a
    // process by default.
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    // Here a write fails because the descriptor is invalid, and no signal is involved.
    if (!closed_pipe) close(STDOUT_FILENO);
    say("誰にも見えない");  // SIGPIPE would end this test binary here
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // Clears an error mark the failed write may have left on the stream, so later test output is
    // not affected.
    std::clearerr(stdout);
    sigset_t pending;
    // A SIGPIPE that was merely blocked during the write would still be waiting and would strike
    // once unblocked.
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE was left pending";
  }
}

#endif

}  // namespace
}  // namespace sorune
