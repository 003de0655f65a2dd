// The watcher state shared by the watcher and a manual check: a save makes
// only the change it states, in the file as it is then, so what the other
// one saved meanwhile stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "platform/file_identity.h"
#include "watcher/process.h"
#include "watcher/watch_loop.h"
#include "watcher/watch_state.h"
#include "tests/watcher/watch_fixture.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using test_util::local_time;

const char* kCsv = "tests/import/data/ハクモクレン予約帳_予約一覧.csv";

TEST(StateChangeTest, MakesOnlyTheStepsItStates) {
  struct Case {
    const char* what;
    const char* before;
    StateChange change;
    const char* after;
  };
  const platform::FileIdentity seen{12, 34};
  const std::vector<Case> cases = {
      {"no step", R"({"a": 1})", StateChange(), R"({"a": 1})"},
      {"a new key goes last", R"({"a": 1, "b": 2})", StateChange().set("c", 3), R"({"a": 1, "b": 2, "c": 3})"},
      {"a key set again keeps its place", R"({"a": 1, "b": 2})", StateChange().set("a", "x"), R"({"a": "x", "b": 2})"},
      {"an erased key goes", R"({"a": 1, "b": 2})", StateChange().erase("a"), R"({"b": 2})"},
      {"erasing a missing key", R"({"a": 1})", StateChange().erase("z"), R"({"a": 1})"},
      {"a member beside the others", R"({"unmoved": {"A.csv": {"size": 1, "mtime": 2}}})",
       remember_unmoved("B.csv", seen),
       R"({"unmoved": {"A.csv": {"size": 1, "mtime": 2}, "B.csv": {"size": 12, "mtime": 34}}})"},
      {"a member of a key that holds no object", R"({"unmoved": [1]})", remember_unmoved("B.csv", seen),
       R"({"unmoved": {"B.csv": {"size": 12, "mtime": 34}}})"},
      {"a forgotten member", R"({"unmoved": {"A.csv": {"size": 1, "mtime": 2}, "B.csv": {}}})",
       forget_unmoved("A.csv"), R"({"unmoved": {"B.csv": {}}})"},
      {"forgetting inside a key that holds no object", R"({"unmoved": "x"})", forget_unmoved("A.csv"),
       R"({"unmoved": "x"})"},
      {"steps in their order", R"({})", StateChange().set("a", 1).erase("a").set("b", 2), R"({"b": 2})"},
      {"an appended change after the first", R"({})",
       StateChange().set("a", 1).append(StateChange().set("a", 2).set("b", 3)), R"({"a": 2, "b": 3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json state = Json::parse(c.before);
    c.change.apply_to(state);
    EXPECT_EQ(state, Json::parse(c.after));
    c.change.apply_to(state);
    EXPECT_EQ(state, Json::parse(c.after)) << "made twice";
  }
}

class SharedStateTest : public test_util::WatchFixture {
 protected:
  void SetUp() override {
    WatchFixture::SetUp();
    fs::create_directories(files::to_path(data()));
  }
  std::string state_text() const { return exists(P().STATE_FILE) ? files::read_all(P().STATE_FILE) : "<none>"; }
};

// What another process saved since this one read the file stays; a missing
// or damaged file gives way to the caller's own view.
TEST_F(SharedStateTest, ASaveMergesWithTheFileAsItIsThen) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: none
    const char* base;                 // the saver's own view
    const char* want;
  };
  const std::vector<Case> cases = {
      {"the other's entry stays", R"({"last_run": "2026-07-06", "unmoved": {"B.csv": {"size": 1, "mtime": 2}}})",
       R"({"last_run": "2026-07-06"})",
       R"({"last_run": "2026-07-06", "unmoved": {"B.csv": {"size": 1, "mtime": 2}, "A.csv": {"size": 12, "mtime": 34}}})"},
      {"a key the saver never saw stays", R"({"import_config": "うちの予約.json"})", R"({})",
       R"({"import_config": "うちの予約.json", "unmoved": {"A.csv": {"size": 12, "mtime": 34}}})"},
      {"no file: the saver's view", std::nullopt, R"({"last_run": "2026-07-06"})",
       R"({"last_run": "2026-07-06", "unmoved": {"A.csv": {"size": 12, "mtime": 34}}})"},
      {"a damaged file: what reads of it under the saver's view", "\xEF\xBB\xBF{\"import_config\": \"a.json\"}",
       R"({"remind_2026-07-06": true})",
       R"({"import_config": "a.json", "remind_2026-07-06": true, "unmoved": {"A.csv": {"size": 12, "mtime": 34}}})"},
      {"a damaged file: the saver's entries win, member by member",
       R"({"last_run": "2026-07-01", "unmoved": {"B.csv": {"size": 1, "mtime": 2}, "C.csv": {"size")",
       R"({"last_run": "2026-07-06", "unmoved": {"C.csv": {"size": 5, "mtime": 6}}})",
       R"({"last_run": "2026-07-06", "unmoved": {"B.csv": {"size": 1, "mtime": 2}, "C.csv": {"size": 5, "mtime": 6}, "A.csv": {"size": 12, "mtime": 34}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(files::to_path(P().STATE_FILE));
    if (c.file) files::write_all(P().STATE_FILE, *c.file);
    const Json written = update_state(remember_unmoved("A.csv", {12, 34}), Json::parse(c.base));
    EXPECT_EQ(written, Json::parse(c.want));
    EXPECT_EQ(state_text(), json::dump_line(Json::parse(c.want)));
  }
}

TEST_F(SharedStateTest, AChangeThatCouldNotBeSavedGoesOutWithTheNextAndSurvivesAReload) {
  files::write_all(P().STATE_FILE, R"({"last_run": "2026-07-03"})");
  Watcher w(test_util::hooks_at(local_time(2026, 7, 6, 9, 0, 0)));
  // The temporary file's place is taken by a folder: the save fails.
  const std::string blocked = files::temp_path(P().STATE_FILE);
  fs::create_directories(files::to_path(blocked));
  EXPECT_THROW(w.change_state(remember_unmoved("A.csv", {12, 34})), FileError);
  EXPECT_TRUE(is_unmoved(w.state(), "A.csv", {12, 34}));
  EXPECT_EQ(state_text(), R"({"last_run": "2026-07-03"})");

  // A manual check saves meanwhile (its own temporary file: another
  // thread); the watcher reads the file again.
  std::thread([] { update_state(StateChange().set("import_config", "b.json")); }).join();
  w.reload_state();
  EXPECT_TRUE(is_unmoved(w.state(), "A.csv", {12, 34})) << "the unsaved change stays over the file";
  EXPECT_EQ(w.state().value("import_config", ""), "b.json");

  fs::remove_all(files::to_path(blocked));
  w.change_state(StateChange().set("last_run", "2026-07-06"));
  EXPECT_EQ(state_text(), R"({"last_run": "2026-07-06", "import_config": "b.json", "unmoved": {"A.csv": {"size": 12, "mtime": 34}}})");
  EXPECT_EQ(w.state(), Json::parse(state_text()));
}

// With 済み unusable, every checked file is remembered so that it is not
// checked again. A manual check of B runs to its end while the watcher is
// in the middle of checking A (the watcher's check waits on it): neither
// save may drop the other's entry, and the watcher's next pass checks
// neither file again.
TEST_F(SharedStateTest, AManualCheckDuringTheWatchersCheckLosesNoFileOfEither) {
  add_shipped_config();
  ensure_inbox();
  fs::remove_all(files::to_path(P().DONE_DIR));
  files::write_all(P().DONE_DIR, "not a folder");
  const std::string a = drop(kCsv, "A.csv");

  std::optional<ProcessResult> manual;
  WatchHooks hooks = test_util::hooks_at(local_time(2026, 7, 6, 7, 0, 0));
  hooks.check_delay = std::chrono::milliseconds(1);
  hooks.sleep = [&](std::chrono::milliseconds d) {
    if (d != hooks.check_delay || manual) return;
    manual = test_util::process_at(drop(kCsv, "B.csv"), local_time(2026, 7, 6, 7, 0, 1));
  };
  Watcher watcher(hooks);
  watcher.reload_state();  // as a pass begins
  const ProcessResult r = process(watcher, a, local_time(2026, 7, 6, 7, 0, 0));
  ASSERT_TRUE(manual);
  EXPECT_FALSE(r.moved);
  EXPECT_FALSE(manual->moved);
  const Json state = load_state();
  for (const char* name : {"A.csv", "B.csv"}) {
    const std::optional<platform::FileIdentity> seen = platform::file_identity(files::join(P().INBOX, name));
    ASSERT_TRUE(seen) << name;
    EXPECT_TRUE(is_unmoved(state, name, *seen)) << name << ": " << state_text();
  }

  // The watcher's next pass takes up neither file again.
  WatchHooks loop = test_util::hooks_at(local_time(2026, 7, 6, 7, 0, 10));
  loop.port = test_util::free_guard_port();
  loop.sleep = [](std::chrono::milliseconds) {};
  loop.max_passes = 1;
  ASSERT_TRUE(watch_main(loop));
  const std::string log = log_text();
  for (const char* name : {"A.csv", "B.csv"}) {
    const std::string done = std::string("実行完了: ") + name;
    std::size_t count = 0;
    for (std::size_t at = log.find(done); at != std::string::npos; at = log.find(done, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << log;
  }
}

}  // namespace
}  // namespace sorune
