// Flushed writes, flushed renames and appends, on every platform: the bytes
// that arrive, what an earlier file of the name becomes, and what a failure
// leaves behind.
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

using test_util::names_in;
using test_util::TempDir;

// Each case gets a folder of its own, so the earlier file, if there is one, is exactly what the
// case put there.
TEST(FileWriteTest, AFlushedWriteHoldsExactlyTheNewBytes) {
  struct Case {
    const char* what;
    const char* earlier;  // nullptr: no file there
    std::string bytes;
  };
  // In UTF-8 the longer earlier text takes 48 bytes and its replacement 6; without the cut, 42 old
  // bytes would trail the new ones. The empty case needs the same cut, down to zero.
  const Case cases[] = {
      {"a new file", nullptr, "{\"last_run\": \"2026-03-21\"}"},
      {"over a longer file, cut to the new length", "長い長い前の中身がここにあります", "短い"},
      {"an empty file", "前の中身", ""},
      {"more than one chunk", nullptr, std::string(3 << 20, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.sub("状態.json");
    if (c.earlier) files::write_all(path, c.earlier);
    // The result is an error, so false means the write succeeded.
    EXPECT_FALSE(write_flushed(path, c.bytes));
    EXPECT_EQ(files::read_all(path), c.bytes);
  }
}

TEST(FileWriteTest, AFailedWriteMakesNothing) {
  TempDir dir;
  // The parent folder is missing: the write must report that and not create it. The empty listing
  // below also rules out a stray temporary file beside it.
  EXPECT_TRUE(write_flushed(dir.sub("ない/状態.json"), "{}"));
  EXPECT_TRUE(names_in(dir.str()).empty());
}

TEST(FileWriteTest, AFlushedRenameReplacesTheFileOrLeavesItAsItWas) {
  struct Case {
    const char* what;
    bool source;
    bool earlier;
    bool renamed;
  };
  const Case cases[] = {
      {"over an earlier file", true, true, true},
      {"to a new name", true, false, true},
      {"with no source, the earlier file stays", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string from = dir.sub("医院設定.json.1-2.tmp");
    const std::string to = dir.sub("医院設定.json");
    if (c.source) files::write_all(from, "新");
    if (c.earlier) files::write_all(to, "旧");
    // The result is true on failure, hence the negation.
    EXPECT_EQ(!replace_flushed(from, to), c.renamed);
    EXPECT_EQ(files::read_all(to), c.renamed ? "新" : "旧");
    // One name is left in all three cases: a rename uses up its source, and a failed one makes no
    // file under the source's name.
    EXPECT_EQ(names_in(dir.str()), std::vector<std::string>{"医院設定.json"});
  }
}

TEST(FileWriteTest, AppendsFollowOneAnotherAndMakeTheFileWhenMissing) {
  TempDir dir;
  const std::string log = dir.sub("watch_log.txt");
  EXPECT_FALSE(append_once(log, "一行目\n"));
  EXPECT_FALSE(append_once(log, "二行目\n"));
  EXPECT_EQ(files::read_all(log), "一行目\n二行目\n");
  // Only the file is made when missing, never its folder, so the listing still shows just the log.
  EXPECT_TRUE(append_once(dir.sub("ない/watch_log.txt"), "x\n"));
  EXPECT_EQ(names_in(dir.str()), std::vector<std::string>{"watch_log.txt"});
}

}  // namespace
}  // namespace sorune::platform
