// The drop folder, its readme, the log and the state file, in a scratch home.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/error.h"
#include "common/files.h"
#include "watcher/local_time.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using test_util::split_lines;

class DropFolderTest : public test_util::WatchFixture {};

TEST_F(DropFolderTest, PlacesFollowTheHomeFolderAndStayFixed) {
  EXPECT_EQ(P().BASE, data());
  EXPECT_EQ(P().DESKTOP, desktop());
  const std::string inbox = files::join(desktop(), "sorune_取込");
  EXPECT_EQ(P().INBOX, inbox);
  EXPECT_EQ(P().DONE_DIR, files::join(inbox, "済み"));
  EXPECT_EQ(P().ERROR_DIR, files::join(inbox, "エラー"));
  EXPECT_EQ(P().STATE_FILE, files::join(data(), ".watch_state.json"));
  EXPECT_EQ(P().LOG_FILE, files::join(data(), "watch_log.txt"));

  // A running watcher does not look for the desktop again: a Japanese
  // desktop folder appearing (or the old one going) changes nothing.
  fs::remove_all(files::to_path(desktop()));
  fs::create_directories(files::to_path(files::join(home(), "デスクトップ")));
  EXPECT_EQ(places().DESKTOP, desktop());
  internal::reset_places();
  EXPECT_EQ(places().DESKTOP, files::join(home(), "デスクトップ"));
}

class NoDesktopTest : public test_util::WatchFixture {
 protected:
  NoDesktopTest() { make_desktop_ = false; }
};

TEST_F(NoDesktopTest, WithoutADesktopTheDropFolderLiesInTheHomeFolder) {
  ensure_inbox();
  EXPECT_EQ(P().INBOX, files::join(home(), "sorune_取込"));
  EXPECT_TRUE(files::is_dir(files::join(home(), "sorune_取込/済み")));
}

TEST_F(DropFolderTest, EnsureInboxMakesTheDoneFolderAndTheReadmeButNoErrorFolder) {
  ensure_inbox();
  EXPECT_EQ(names_in(P().INBOX), (std::vector<std::string>{"このフォルダについて.txt", "済み"}));
  EXPECT_EQ(files::read_all(files::join(P().INBOX, "このフォルダについて.txt")), files::with_platform_line_ends(inbox_readme()));
  ensure_inbox();  // an existing drop folder is fine
  EXPECT_FALSE(exists(P().ERROR_DIR));
}

TEST_F(DropFolderTest, ADeletedReadmeComesBackAndAnEditedOneStays) {
  const std::string readme = files::join(P().INBOX, std::string(README_NAME));
  ensure_inbox();
  fs::remove(files::to_path(readme));
  ensure_inbox();
  EXPECT_EQ(files::read_all(readme), files::with_platform_line_ends(inbox_readme()));

  files::write_all(readme, "院内メモ: 金曜に書き出す");
  ensure_inbox();
  EXPECT_EQ(files::read_all(readme), "院内メモ: 金曜に書き出す");
}

TEST_F(DropFolderTest, ADropFolderThatCannotBeMadeIsAFailure) {
  files::write_all(P().INBOX, "a file where the folder belongs");
  EXPECT_THROW(ensure_inbox(), FileError);

  // A 済み that cannot be made does not stop the watcher: the file that
  // cannot be moved there says so on its own page.
  fs::remove(files::to_path(P().INBOX));
  fs::create_directories(files::to_path(P().INBOX));
  files::write_all(P().DONE_DIR, "a file where 済み belongs");
  EXPECT_NO_THROW(ensure_inbox());
  EXPECT_TRUE(exists(files::join(P().INBOX, std::string(README_NAME))));
}

TEST(InboxReadmeTest, SeventeenLinesByteForByte) {
  const std::string want =
      "\xEF\xBB\xBF"
      "🦷 sorune（ソルネ）の 予約一覧おきば\n"
      "━━━━━━━━━━━━━━━━━━━━━━━━\n"
      "\n"
      "【ここに入れるもの】\n"
      "  予約システムから書き出した「予約一覧」\n"
      "  （CSV・Excel・PDF）\n"
      "\n"
      "【入れたあと】\n"
      "  何もしなくて大丈夫です。\n"
      "  数秒で自動チェックが走り、結果がブラウザで開きます。\n"
      "\n"
      "【フォルダの意味】\n"
      "  済み   … チェックが終わったファイル\n"
      "  エラー … 読み取れなかったファイル\n"
      "           （そのとき案内のページが開きます）\n"
      "\n"
      "※ このメモは消してしまっても問題ありません。\n";
  EXPECT_EQ(inbox_readme(), want);
  EXPECT_EQ(split_lines(want).size(), 17u);
  EXPECT_EQ(std::string("━━━━━━━━━━━━━━━━━━━━━━━━").size(), 24u * 3);

  std::string crlf;
  for (char c : want) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(files::with_line_ends(inbox_readme(), true), crlf);
}

TEST_F(DropFolderTest, LogEntriesAreTimeStampedAndAppended) {
  auto before = std::chrono::system_clock::now();
  log("監視を開始しました（取り込みフォルダ: /x）");
  log("実行エラー: /x/a.csv\nエラーの詳細（外側の処理から順に）:\n  予約一覧の読み込み: /x/a.csv\nReadError: 読めません\n");
  log("実行完了: a.csv（3件）→ ミオラ結果_20260706_091530.html");
  auto after = std::chrono::system_clock::now();

  std::vector<std::string> lines = split_lines(log_text());
  ASSERT_EQ(lines.size(), 7u) << log_text();
  // The failure entry: a stamped first line, the trace without stamps, and
  // the empty line left by the trace's own line end.
  using test_util::has_log_stamp;
  for (std::size_t i : {0, 1, 6}) EXPECT_TRUE(has_log_stamp(lines[i])) << lines[i];
  for (std::size_t i : {2, 3, 4, 5}) EXPECT_FALSE(has_log_stamp(lines[i])) << lines[i];
  EXPECT_EQ(lines[0].substr(20), "監視を開始しました（取り込みフォルダ: /x）");
  // Local time of the moment of writing.
  EXPECT_GE(lines[0].substr(0, 19), log_time_text(before));
  EXPECT_LE(lines[0].substr(0, 19), log_time_text(after));
  EXPECT_EQ(lines[1].substr(20), "実行エラー: /x/a.csv");
  EXPECT_EQ(lines[2], FAILURE_TRACE_HEADING);
  EXPECT_EQ(lines[3], "  予約一覧の読み込み: /x/a.csv");
  EXPECT_EQ(lines[4], "ReadError: 読めません");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6].substr(20), "実行完了: a.csv（3件）→ ミオラ結果_20260706_091530.html");
  EXPECT_EQ(log_text().find('\r'), std::string::npos);
  EXPECT_EQ(log_text().rfind("\xEF\xBB\xBF", 0), std::string::npos);
}

TEST_F(DropFolderTest, LogEntriesOfTwoWritersNeverMix) {
  // A watcher and a manual check append to one log; long traces must not
  // interleave with the other writer's entries.
  const std::string trace_a(20000, 'a'), trace_b(30000, 'b');
  auto writer = [](const std::string& body) {
    for (int i = 0; i < 40; ++i) log("実行エラー: x\n" + body + "\n");
  };
  std::thread a(writer, trace_a), b(writer, trace_b);
  a.join();
  b.join();
  std::vector<std::string> lines = split_lines(log_text());
  ASSERT_EQ(lines.size(), 80u * 3);
  for (std::size_t i = 0; i < lines.size(); i += 3) {
    EXPECT_NE(lines[i].find(" 実行エラー: x"), std::string::npos) << i;
    EXPECT_TRUE(lines[i + 1] == trace_a || lines[i + 1] == trace_b) << "entry " << i / 3 << " is mixed";
    EXPECT_EQ(lines[i + 2], "");
  }
}

TEST_F(DropFolderTest, ALogThatCannotBeWrittenIsAFailure) {
  fs::create_directories(files::to_path(P().LOG_FILE));
  EXPECT_THROW(log("x"), FileError);
}

TEST_F(DropFolderTest, LoadStateNeverFails) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: no state file
    Json want;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, Json::object()},
      {"an object", R"({"last_run": "2026-07-06", "import_config": "b.json"})",
       Json::parse(R"({"last_run": "2026-07-06", "import_config": "b.json"})")},
      // Damaged: what can still be read of it is kept.
      {"a byte-order mark in front", "\xEF\xBB\xBF{\"last_run\": \"2026-07-06\"}",
       Json::parse(R"({"last_run": "2026-07-06"})")},
      {"not JSON", "{last_run: 2026-07-06", Json::object()},
      {"half a file", "{\"last_run\": \"2026-", Json::object()},
      {"cut after a whole member", R"({"last_run": "2026-07-06", "import_config": "b.js)",
       Json::parse(R"({"last_run": "2026-07-06"})")},
      {"cut inside a remembered file", R"({"unmoved": {"A.csv": {"size": 1, "mtime": 2}, "B.csv": {"si)",
       Json::parse(R"({"unmoved": {"A.csv": {"size": 1, "mtime": 2}}})")},
      // The last value may be cut itself ("2" of "25"): only whole ones stay.
      {"a comma inside a text is no cut", R"({"memo": "a, b", "x": [1, 2)", Json::parse(R"({"memo": "a, b", "x": [1]})")},
      {"garbage after the object", "{\"last_run\": \"2026-07-06\"}}\x00\xff", Json::parse(R"({"last_run": "2026-07-06"})")},
      {"an empty file", "", Json::object()},
      {"JSON but no object", "[\"last_run\"]", Json::object()},
      {"a text", "\"2026-07-06\"", Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(files::to_path(P().STATE_FILE));
    if (c.file) files::write_all(P().STATE_FILE, *c.file);
    EXPECT_EQ(load_state(), c.want);
  }
  fs::remove(files::to_path(P().STATE_FILE));
  fs::create_directories(files::to_path(P().STATE_FILE));  // unreadable: a folder
  EXPECT_EQ(load_state(), Json::object());
}

TEST_F(DropFolderTest, ASavedChangeWritesOneLineInReadThenAddedOrder) {
  // Unknown keys come back unchanged and in their place; added keys follow.
  files::write_all(P().STATE_FILE,
                   "{\n  \"remind_2026-07-03\": true,\n  \"import_config\": \"ハクモクレン予約帳.json\",\n"
                   "  \"メモ\": {\"b\": [1, 2.5, null], \"a\": \"\\u3042\"}\n}\n");
  const Json written = update_state(StateChange()
                                         .set("last_run", "2026-07-06")
                                         .set("import_config", "うちの予約.json"));  // an existing key keeps its place
  EXPECT_EQ(files::read_all(P().STATE_FILE),
            "{\"remind_2026-07-03\": true, \"import_config\": \"うちの予約.json\", "
            "\"メモ\": {\"b\": [1, 2.5, null], \"a\": \"あ\"}, \"last_run\": \"2026-07-06\"}");
  EXPECT_EQ(load_state(), written);
  // Nothing is left beside it but the lock's file.
  EXPECT_EQ(names_in(data()), (std::vector<std::string>{".watch_state.json", ".watch_state.lock"}));
}

// A damaged state is never written over: the next save moves it aside,
// says so in the log once, and goes on with what could be read of it.
TEST_F(DropFolderTest, ADamagedStateIsSetAsideNamedOnceAndWhatReadsIsKept) {
  struct Case {
    const char* what;
    std::string bytes;
    bool folder;       // a folder stands in the state's place
    std::string want;  // the state written by the save
  };
  const std::vector<Case> cases = {
      {"a byte-order mark", "\xEF\xBB\xBF{\"import_config\": \"a.json\"}", false,
       "{\"import_config\": \"a.json\", \"last_run\": \"2026-07-06\"}"},
      {"cut short", "{\"remind_2026-07-03\": true, \"memo\": \"受付", false,
       "{\"remind_2026-07-03\": true, \"last_run\": \"2026-07-06\"}"},
      {"garbage", std::string("\x00\xff\x01", 3), false, "{\"last_run\": \"2026-07-06\"}"},
      {"a folder", "", true, "{\"last_run\": \"2026-07-06\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(files::to_path(data()));
    fs::create_directories(files::to_path(data()));
    if (c.folder) {
      fs::create_directories(files::to_path(P().STATE_FILE + "/x"));
    } else {
      files::write_all(P().STATE_FILE, c.bytes);
    }
    update_state(StateChange().set("last_run", "2026-07-06"));
    EXPECT_EQ(files::read_all(P().STATE_FILE), c.want);
    update_state(StateChange().set("last_run", "2026-07-06"));
    std::vector<std::string> aside;
    for (const std::string& name : names_in(data())) {
      if (name.rfind(".watch_state.json.damaged-", 0) == 0) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u) << "set aside once";
    const std::string kept = files::join(data(), aside[0]);
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(files::to_path(kept + "/x")));
    } else {
      EXPECT_EQ(files::read_all(kept), c.bytes);
    }
    const std::vector<std::string> log = split_lines(log_text());
    ASSERT_EQ(log.size(), 1u) << log_text();
    EXPECT_NE(log[0].find("状態ファイル「.watch_state.json」が壊れていたため、「" + aside[0] + "」として残し"),
              std::string::npos)
        << log[0];
  }
}

TEST_F(DropFolderTest, AStateThatCannotBeWrittenIsAFailureAndKeepsTheOldFile) {
  files::write_all(P().STATE_FILE, "{\"last_run\": \"2026-07-03\"}");
  // The temporary file's place is taken by a folder: the old state stays.
  fs::create_directories(files::to_path(files::temp_path(P().STATE_FILE)));
  EXPECT_THROW(update_state(StateChange().set("last_run", "2026-07-06")), FileError);
  EXPECT_EQ(files::read_all(P().STATE_FILE), "{\"last_run\": \"2026-07-03\"}");

  // The state's own place is a folder: the rename fails, no temporary file
  // stays (the save itself would set the folder aside first).
  fs::remove_all(files::to_path(files::temp_path(P().STATE_FILE)));
  fs::remove(files::to_path(P().STATE_FILE));
  fs::create_directories(files::to_path(P().STATE_FILE + "/x"));
  EXPECT_THROW(write_state_file(Json::parse(R"({"last_run": "2026-07-06"})")), FileError);
  for (const fs::directory_entry& e : fs::directory_iterator(files::to_path(data()))) {
    EXPECT_NE(e.path().extension(), ".tmp") << files::from_path(e.path());
  }
}

}  // namespace
}  // namespace sorune
