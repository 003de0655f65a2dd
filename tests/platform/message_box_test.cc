/*
 * Checks the decisions around a message box without opening one. The argument lists for zenity and
 * osascript are compared as plain strings, and the display rule gets its two values as arguments
 * instead of reading the environment. The reading of a finished zenity run works on RunResult
 * values filled in by hand, so no program is started.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorune::platform {
namespace {

// The text holds tags, an ampersand and a backslash. It must reach zenity unescaped, with
// --no-markup so that they are not read as markup.
TEST(MessageBoxCommands, ZenityShowsTheTextAsItIs) {
  const std::string text = "エラーが発生しました。\n\n<b>a & b</b> C:\\x";
  EXPECT_EQ(zenity_command(text, "sorune エラー", true),
            (std::vector<std::string>{"zenity", "--error", "--title=sorune エラー", "--text=" + text, "--no-markup"}));
  EXPECT_EQ(zenity_command("済み", "sorune", false),
            (std::vector<std::string>{"zenity", "--info", "--title=sorune", "--text=済み", "--no-markup"}));
}

// The text never becomes part of the script: the script picks it up as item 1 of argv and the
// title as item 2. Quotes and backslashes therefore need no escaping.
TEST(MessageBoxCommands, OsascriptTakesTextAndTitleAsArguments) {
  const std::string text = "a \"quoted\" \\ text";
  std::vector<std::string> cmd = osascript_command(text, "sorune", false);
  // Stops the test on a wrong length, since the checks below index up to 10.
  ASSERT_EQ(cmd.size(), 11u);
  EXPECT_EQ(cmd[0], "osascript");
  EXPECT_EQ(cmd[2], "on run argv");
  EXPECT_EQ(cmd[6],
            "display dialog (item 1 of argv) with title (item 2 of argv) buttons {\"OK\"} default button \"OK\" "
            "with icon note");
  EXPECT_EQ(cmd[9], text);
  EXPECT_EQ(cmd[10], "sorune");
  EXPECT_NE(osascript_command(text, "sorune エラー", true)[6].find("with icon stop"), std::string::npos);
}

// An empty variable counts the same as an unset one, and either variable with a value is enough.
TEST(MessageBoxCommands, DisplayPresence) {
  struct Case {
    const char* display;
    const char* wayland;
    bool want;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, false}, {"", "", false}, {":0", nullptr, true}, {nullptr, "wayland-0", true}, {"", "w", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_display(c.display, c.wayland), c.want)
        << (c.display ? c.display : "(unset)") << " / " << (c.wayland ? c.wayland : "(unset)");
  }
}

TEST(MessageBoxCommands, WhenZenityShowedNothing) {
  auto ended = [](int status, std::string err = "") {
    RunResult r;
    r.started = r.exited = true;
    r.status = status;
    r.err = std::move(err);
    return r;
  };
  RunResult not_started;
  RunResult killed;
  killed.started = true;
  struct Case {
    const char* what;
    RunResult run;
    bool not_shown;
  };
  // Status 1 is ambiguous: zenity gives it both for a closed window and for a display it cannot
  // open. Only the error text separates them, and harmless GTK messages must not count as a
  // failure.
  const std::vector<Case> cases = {
      {"OK pressed", ended(0), false},
      {"closed by the window button", ended(1), false},
      {"closed, with GTK chatter", ended(1, "Gtk-Message: GtkDialog mapped without a transient parent.\n"), false},
      {"no display", ended(1, "(zenity:1): Gtk-WARNING **: cannot open display: :9\n"), true},
      {"unexpected failure", ended(255), true},
      {"another status", ended(5), true},
      {"could not start", not_started, true},
      {"killed", killed, true},
  };
  for (const Case& c : cases) EXPECT_EQ(zenity_not_shown(c.run), c.not_shown) << c.what;
}

}  // namespace
}  // namespace sorune::platform
