// The texts setup hands to files, PowerShell and launchd: the settings file,
// the summary notice, the shortcut command, the launch agent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "settings/sorune_settings.h"
#include "shell/autostart.h"
#include "shell/setup.h"

namespace sorune {
namespace {

// Compares the strings that setup's text builders return with literals, so that a changed space,
// key order or quote mark shows up at once. Most tests walk a table of cases in one loop and
// stream the input into the failure message. The shortcut command tests rest on two smaller rules
// with tables of their own: how a value is quoted for PowerShell and how the parent folder is
// found. The tests share no state, so their order does not matter.
TEST(SettingsFileText, IndentedDefaultsInTheirOrder) {
  const Json sample = Json::parse(R"({"clinic_name": "ほるたか歯科医院", "open_hours": [["09:00", "17:30"]],
      "required_staff": [], "shoshin_link": {"enabled": true, "keyword": "初診"}, "empty": {}, "slot_min": 15})");
  // The sample's keys are not in alphabetical order, so this match proves that members keep the
  // order they were given in. A filled list opens up with one element per line, while an empty
  // list or object stays on its key's line. No line end follows the last brace.
  const std::string want =
      "{\n"
      "  \"clinic_name\": \"ほるたか歯科医院\",\n"
      "  \"open_hours\": [\n"
      "    [\n"
      "      \"09:00\",\n"
      "      \"17:30\"\n"
      "    ]\n"
      "  ],\n"
      "  \"required_staff\": [],\n"
      "  \"shoshin_link\": {\n"
      "    \"enabled\": true,\n"
      "    \"keyword\": \"初診\"\n"
      "  },\n"
      "  \"empty\": {},\n"
      "  \"slot_min\": 15\n"
      "}";
  EXPECT_EQ(settings_file_text(sample), want);

  std::string crlf;
  // The Windows form is built by hand, so that with_line_ends is not checked against itself.
  for (char c : want) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(files::with_line_ends(settings_file_text(sample), true), crlf);
}

TEST(SettingsFileText, TheDefaultsReadBackAsThemselves) {
  const std::string text = settings_file_text(DEFAULTS());
  // rfind with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(text.rfind("{\n  \"clinic_name\": \"ほるたか歯科医院\",\n", 0), 0u);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(text.find("\\u"), std::string::npos);  // Japanese as is
  EXPECT_EQ(Json::parse(text), DEFAULTS());
  // A line break inside a value stays escaped in the Windows form.
  EXPECT_EQ(files::with_line_ends(settings_file_text(Json{{"a", "x\ny"}}), true), "{\r\n  \"a\": \"x\\ny\"\r\n}");
}

TEST(SettingsPageText, TheDataFolderGoesIntoThePlaceholderAsAJsonString) {
  // Ends right behind the opening tag, so whatever follows it is the element's content: null in
  // the untouched page, the JSON string in a filled one.
  const std::string head = "<p>x</p>\n<script type=\"application/json\" id=\"sorune-data-folder\">";
  const std::string page = head + "null</script>\n<script>var a = 1;</script>\n";
  struct Case {
    std::string folder;
    std::string written;  // what stands between the tags
  };
  const std::vector<Case> cases = {
      {"C:\\Users\\花子\\sorune", R"("C:\\Users\\花子\\sorune")"},
      {"/home/o'neil \"q\"/sorune", R"("/home/o'neil \"q\"/sorune")"},
      // Nothing in a name may end the element or open a comment in it.
      {"/tmp/a</script><script>alert(1)</script>/sorune",
       R"("/tmp/a\u003c/script\u003e\u003cscript\u003ealert(1)\u003c/script\u003e/sorune")"},
      {"/tmp/<!--&x/sorune", R"("/tmp/\u003c!--\u0026x/sorune")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) {
    const std::string out = settings_page_text(page, c.folder);
    EXPECT_EQ(out, head + c.written + "</script>\n<script>var a = 1;</script>\n") << c.folder;
    // Checks the table itself: the escaped text must still mean exactly the folder's name.
    EXPECT_EQ(Json::parse(c.written).get<std::string>(), c.folder);
  }
  // A page without the placeholder (edited, or of another version) is left
  // as it is; only the first placeholder is filled.
  for (const std::string& other : {std::string("<p>nothing here</p>"), head + "\"C:\\\\old\"</script>"}) {
    // The second page already holds a folder where null would stand, so a filled page must not be
    // filled again.
    EXPECT_EQ(settings_page_text(other, "C:\\x"), other);
  }
  const std::string twice = page + page;
  EXPECT_EQ(settings_page_text(twice, "/d"), head + "\"/d\"</script>\n<script>var a = 1;</script>\n" + page);
}

TEST(SummaryNotice, ListsTheMadeThingsThenTheDataFolder) {
  // The notice is plain text, so the folder's backslashes stay single; the doubled ones here are
  // C++ escapes.
  EXPECT_EQ(summary_notice({"医院設定.json", "取り込み設定フォルダ", "自動起動の登録", "デスクトップの「rovuzu」"},
                           "C:\\Users\\花子\\sorune"),
            "soruneの準備ができました。\n"
            "\n"
            "作成したもの:\n"
            "・医院設定.json\n"
            "・取り込み設定フォルダ\n"
            "・自動起動の登録\n"
            "・デスクトップの「rovuzu」\n"
            "\n"
            "設定の保存先:\n"
            "C:\\Users\\花子\\sorune");
}

// PowerShell takes the typographic quotes U+2018 to U+201B for single quotes too, so each is
// doubled as itself, not turned into the ASCII one. Two plain quotes give six: four from doubling
// and two around the value.
TEST(PowerShellQuote, DoublesEveryCharacterThatWouldEndTheString) {
  struct Case {
    std::string value;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", "''"},
      {"C:\\Users\\hanako\\sorune.exe", "'C:\\Users\\hanako\\sorune.exe'"},
      {"C:\\Users\\O'Brien\\x", "'C:\\Users\\O''Brien\\x'"},
      {"''", "''''''"},
      {"a\u2018b", "'a\u2018\u2018b'"},
      {"a\u2019b", "'a\u2019\u2019b'"},
      {"a\u201Ab", "'a\u201A\u201Ab'"},
      {"a\u201Bb", "'a\u201B\u201Bb'"},
      // Double quotes and their typographic forms do not end it.
      {"a\u201Cb\"c\u201D", "'a\u201Cb\"c\u201D'"},
      {"$env:APPDATA `x", "'$env:APPDATA `x'"},
      {"ファイル’名", "'ファイル’’名'"},
      {"末尾\xE2\x80", "'末尾\xE2\x80'"},  // a cut-off sequence is copied as it is
  };
  for (const Case& c : cases) EXPECT_EQ(ps_quote(c.value), c.want) << c.value;
}

TEST(ShortcutCommand, EveryValueSingleQuoted) {
  // Empty arguments are still assigned, as '', but without an icon the IconLocation statement is
  // left out altogether. The working folder is not passed in; it is the target's parent.
  EXPECT_EQ(shortcut_command("C:\\Users\\O'Brien\\Desktop\\rovuzu.lnk", "C:\\Program Files\\sorune\\sorune.exe", "",
                             std::nullopt),
            "$shell = New-Object -ComObject WScript.Shell; "
            "$link = $shell.CreateShortcut('C:\\Users\\O''Brien\\Desktop\\rovuzu.lnk'); "
            "$link.TargetPath = 'C:\\Program Files\\sorune\\sorune.exe'; "
            "$link.Arguments = ''; "
            "$link.WorkingDirectory = 'C:\\Program Files\\sorune'; "
            "$link.Save()");
  // With the program in the drive's root, the working folder keeps its backslash.
  EXPECT_EQ(shortcut_command("S\\sorune見張り.lnk", "C:\\sorune.exe", "--watch", std::string("C:\\i’s.ico,0")),
            "$shell = New-Object -ComObject WScript.Shell; "
            "$link = $shell.CreateShortcut('S\\sorune見張り.lnk'); "
            "$link.TargetPath = 'C:\\sorune.exe'; "
            "$link.Arguments = '--watch'; "
            "$link.WorkingDirectory = 'C:\\'; "
            "$link.IconLocation = 'C:\\i’’s.ico,0'; "
            "$link.Save()");
}

TEST(ShortcutCommand, ParentFolderAndStartupFolder) {
  struct Case {
    std::string path;
    std::string want;
  };
  // Both kinds of separator count on every platform. A root keeps its separator, since "C:" alone
  // would mean the current folder of that drive, and a bare file name has no parent.
  const std::vector<Case> cases = {
      {"C:\\a\\b\\sorune.exe", "C:\\a\\b"}, {"C:\\sorune.exe", "C:\\"}, {"/opt/sorune/sorune", "/opt/sorune"},
      {"/sorune", "/"},                     {"sorune.exe", ""},         {"\\\\server\\share\\s.exe", "\\\\server\\share"},
  };
  for (const Case& c : cases) EXPECT_EQ(parent_folder(c.path), c.want) << c.path;
  EXPECT_EQ(startup_folder("C:\\Users\\花子\\AppData\\Roaming"),
            "C:\\Users\\花子\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
  EXPECT_EQ(startup_folder(""), "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
}

TEST(ShortcutMaker, NothingOutsideWindows) {
  // GTEST_SKIP returns from the test body, so the call below is not reached on Windows.
  if (IS_WIN) GTEST_SKIP() << "makes a real shortcut on Windows";
  EXPECT_FALSE(_make_shortcut("/tmp/x.lnk", "/bin/true", "--watch"));
}

TEST(LaunchAgent, SevenLinesByteForByte) {
  // Literals without \n between them join into one line: the DOCTYPE and ProgramArguments entries
  // are each written in two pieces here but count once among the seven.
  EXPECT_EQ(launch_agent_text("/Applications/sorune.app/Contents/MacOS/sorune"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict>\n"
            "  <key>Label</key><string>com.sorune.watch</string>\n"
            "  <key>ProgramArguments</key><array><string>/Applications/sorune.app/Contents/MacOS/sorune</string>"
            "<string>--watch</string></array>\n"
            "  <key>RunAtLoad</key><true/>\n"
            "</dict></plist>\n");
  // A folder name with "&" or "<" keeps the list well-formed.
  EXPECT_NE(launch_agent_text("/Users/a&b/<x>/sorune").find("<string>/Users/a&amp;b/&lt;x&gt;/sorune</string>"),
            std::string::npos);
  // The file name repeats the Label in the text above; change the two together.
  EXPECT_EQ(launch_agent_path("/Users/花子"), "/Users/花子/Library/LaunchAgents/com.sorune.watch.plist");
}

TEST(MacAppRoot, TheBundleThreeLevelsUpOrTheExecutable) {
  struct Case {
    std::string exe;
    std::string want;
  };
  // From Contents/MacOS/sorune the third folder up is sorune.app, which is the answer. One level
  // less reaches /Applications, and "x.app.d" does not end in .app, so in those cases the
  // executable's own path comes back unchanged.
  const std::vector<Case> cases = {
      {"/Applications/sorune.app/Contents/MacOS/sorune", "/Applications/sorune.app"},
      {"/Users/花子/Apps/ソルネ.app/Contents/MacOS/sorune", "/Users/花子/Apps/ソルネ.app"},
      {"/opt/sorune/bin/x/sorune", "/opt/sorune/bin/x/sorune"},
      {"/Applications/sorune.app/Contents/sorune", "/Applications/sorune.app/Contents/sorune"},
      {"/x.app.d/a/b/sorune", "/x.app.d/a/b/sorune"},
  };
  for (const Case& c : cases) EXPECT_EQ(mac_app_root_of(c.exe), c.want) << c.exe;
}

}  // namespace
}  // namespace sorune
