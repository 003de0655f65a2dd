// The freedesktop entries: the Exec quoting, the entries' texts, the
// autostart folder and writing an entry without replacing one.
#include "shell/desktop_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

// Reads an Exec value back as a desktop would, following the format's rules
// rather than our writer: the string escapes first, then the arguments
// split at unquoted spaces with "\" escapes inside quotes, then "%%" as "%".
// Any other field code or a malformed value fails the test.
std::vector<std::string> read_exec(const std::string& value) {
  std::string line;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      line += value[i];
      continue;
    }
    if (++i == value.size()) {
      ADD_FAILURE() << "dangling backslash in " << value;
      return {};
    }
    const char c = value[i];
    if (c == '\\') line += '\\';
    else if (c == 'n') line += '\n';
    else if (c == 't') line += '\t';
    else if (c == 'r') line += '\r';
    else if (c == 's') line += ' ';
    else ADD_FAILURE() << "no string escape: \\" << c << " in " << value;
  }
  std::vector<std::string> args;
  std::string arg;
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < line.size() && std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos) {
        arg += line[++i];
      } else if (c == '\\') {
        ADD_FAILURE() << "backslash not before \" ` $ \\ in " << line;
      } else {
        arg += c;
      }
    } else if (c == ' ') {
      if (in_arg) args.push_back(arg);
      arg.clear();
      in_arg = false;
    } else if (c == '"') {
      quoted = in_arg = true;
    } else {
      if (std::string_view("\t\n'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
        ADD_FAILURE() << "reserved character outside quotes in " << line;
      }
      arg += c;
      in_arg = true;
    }
  }
  EXPECT_FALSE(quoted) << "unterminated quote in " << line;
  if (in_arg) args.push_back(arg);
  for (std::string& a : args) {
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == '%') {
        if (i + 1 < a.size() && a[i + 1] == '%') {
          ++i;
        } else {
          ADD_FAILURE() << "field code in " << a;
        }
      }
      out += a[i];
    }
    a = out;
  }
  return args;
}

TEST(DesktopExec, QuotesWhatTheFormatReservesAndSurvivesTheWayBack) {
  struct Case {
    std::vector<std::string> args;
    std::string exec;  // as it stands in the file
  };
  const std::vector<Case> cases = {
      {{"/usr/lib/sorune/sorune"}, "/usr/lib/sorune/sorune"},
      {{"/home/花子/.local/lib/sorune/sorune", "--watch"}, "/home/花子/.local/lib/sorune/sorune --watch"},
      {{"/home/a b/sorune", "--watch"}, "\"/home/a b/sorune\" --watch"},
      {{"/home/it's/sorune"}, "\"/home/it's/sorune\""},
      // Quoting gives \" and the string escape doubles its backslash.
      {{"/home/say \"hi\"/sorune"}, "\"/home/say \\\\\"hi\\\\\"/sorune\""},
      // One backslash in the path, four in the file.
      {{"/home/back\\slash/sorune"}, "\"/home/back\\\\\\\\slash/sorune\""},
      {{"/home/$USER/sorune"}, "\"/home/\\\\$USER/sorune\""},
      {{"/home/`id`/sorune"}, "\"/home/\\\\`id\\\\`/sorune\""},
      {{"/home/100%/sorune"}, "/home/100%%/sorune"},
      {{"/home/a b%u/sorune"}, "\"/home/a b%%u/sorune\""},
      {{"/home/tab\there/sorune"}, "\"/home/tab\\there/sorune\""},
      {{"/home/line\nfeed/sorune"}, "\"/home/line\\nfeed/sorune\""},
      {{"/home/a&b;c|d/*?#(x)<y>~/sorune"}, "\"/home/a&b;c|d/*?#(x)<y>~/sorune\""},
      {{"/opt/sorune", ""}, "/opt/sorune \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string exec = desktop_exec(c.args);
    EXPECT_EQ(exec, c.exec);
    EXPECT_EQ(read_exec(exec), c.args);
  }
}

TEST(DesktopString, EscapesWhatTheFormatEscapes) {
  EXPECT_EQ(desktop_string("/home/花子/絵.jpg"), "/home/花子/絵.jpg");
  EXPECT_EQ(desktop_string(" a\\b\nc\td\re f"), "\\sa\\\\b\\nc\\td\\re f");
}

TEST(DesktopEntryText, LauncherAndAutostartEntry) {
  EXPECT_EQ(launcher_entry_text("/home/花子/.local/lib/sorune/sorune", "/home/花子/.local/lib/sorune/ソルネちゃん/web/ソルネちゃん_ver5.jpg"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=rovuzu\n"
            "Comment=予約一覧をいますぐチェックします（sorune）\n"
            "Exec=/home/花子/.local/lib/sorune/sorune\n"
            "Icon=/home/花子/.local/lib/sorune/ソルネちゃん/web/ソルネちゃん_ver5.jpg\n"
            "Terminal=false\n");
  // Without a picture no Icon line; the path is quoted as in the launcher.
  EXPECT_EQ(autostart_entry_text("/opt/my sorune/sorune", ""),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=sorune見張り\n"
            "Comment=デスクトップの「sorune_取込」フォルダを見張り、入れられた予約一覧をチェックします\n"
            "Exec=\"/opt/my sorune/sorune\" --watch\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_NE(launcher_entry_text("/opt/sorune", "/opt/a\\b.jpg").find("\nIcon=/opt/a\\\\b.jpg\n"), std::string::npos);
}

TEST(AutostartFolder, XdgConfigHomeWhenAbsolute) {
#ifdef _WIN32
  GTEST_SKIP() << "the log-in folder of free desktops, whose paths are POSIX paths";
#endif
  struct Case {
    const char* xdg;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", files::join("/home/花子", ".config/autostart")},
      {"/srv/cfg", files::join("/srv/cfg", "autostart")},
      {"relative/cfg", files::join("/home/花子", ".config/autostart")},  // not a base directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg);
    EXPECT_EQ(autostart_folder("/home/花子", c.xdg), c.want);
  }
}

TEST(WriteDesktopEntry, WritesOnceAndNeverOverAnExistingName) {
  test_util::TempDir dir;
  const std::string entry = dir.sub("config/autostart/sorune-watch.desktop");
  // The folder is made, with its parents.
  ASSERT_TRUE(write_desktop_entry(entry, "first", false));
  EXPECT_EQ(files::read_all(entry), "first");
  EXPECT_FALSE(write_desktop_entry(entry, "second", false));
  EXPECT_EQ(files::read_all(entry), "first");

#ifndef _WIN32
  // A launcher is executable for everyone, writable only by its owner.
  const std::string launcher = dir.sub("Desktop/rovuzu.desktop");
  ASSERT_TRUE(write_desktop_entry(launcher, "launcher", true));
  EXPECT_EQ(fs::status(files::to_path(launcher)).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
  EXPECT_EQ(fs::status(files::to_path(entry)).permissions() & fs::perms::others_exec, fs::perms::none);

  // A link in its place, even one leading nowhere, is left alone.
  const std::string linked = dir.sub("Desktop/linked.desktop");
  fs::create_symlink(files::to_path(dir.sub("gone.desktop")), files::to_path(linked));
  EXPECT_FALSE(write_desktop_entry(linked, "x", true));
  EXPECT_FALSE(files::exists(dir.sub("gone.desktop")));

  // A folder that cannot be made (a file in its way): nothing, no throw.
  files::write_all(dir.sub("blocked"), "a file");
  EXPECT_FALSE(write_desktop_entry(dir.sub("blocked/autostart/sorune-watch.desktop"), "x", false));
#endif
}

}  // namespace
}  // namespace sorune
