// Reading only regular files: a named pipe, a device or a folder under the
// name of a file sorune reads is refused at once, never waited on.
#include "platform/file_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

namespace fs = std::filesystem;
using test_util::TempDir;

// Each path is read twice: by read_regular, which reports a refusal in its result, and by
// files::read_all, which throws FileError for the same path.
TEST(ReadRegularPosixTest, OnlyARegularFileIsRead) {
  TempDir dir;
  files::write_all(dir.sub("医院設定.json"), "{\"clinic_name\": \"かえで歯科\"}");
  ASSERT_EQ(mkfifo(dir.sub("pipe.json").c_str(), 0600), 0);
  fs::create_directories(files::to_path(dir.sub("folder.json")));
  // The link ends at a regular file, so what counts is the target: a check made on the link itself
  // would refuse it and fail the second case.
  fs::create_symlink(files::to_path(dir.sub("医院設定.json")), files::to_path(dir.sub("link.json")));
  struct Case {
    const char* what;
    std::string path;
    bool regular;
  };
  const Case cases[] = {
      {"a regular file", dir.sub("医院設定.json"), true},
      {"a link to one", dir.sub("link.json"), true},
      // Without a writer, a blocking open of a pipe would wait for ever.
      {"a named pipe", dir.sub("pipe.json"), false},
      {"a device", "/dev/zero", false},
      {"a folder", dir.sub("folder.json"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled beforehand so that a refusal must empty the buffer and a good read must replace its
    // contents rather than append to them.
    std::string bytes = "left over";
    const FileRead read = read_regular(c.path, 1u << 20, bytes);
    EXPECT_EQ(!read.error, c.regular) << read.error.message();
    EXPECT_EQ(read.not_regular, !c.regular);
    EXPECT_EQ(bytes, c.regular ? "{\"clinic_name\": \"かえで歯科\"}" : "");
    if (c.regular) {
      EXPECT_EQ(files::read_all(c.path), bytes);
    } else {
      try {
        files::read_all(c.path);
        // Reached only when read_all returns; the failure is recorded without a throw, so the
        // handler below cannot swallow it.
        ADD_FAILURE() << "read";
      } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("ふつうのファイルではないため読み込めません"), std::string::npos) << e.what();
        EXPECT_EQ(e.fault().path, c.path);
      }
    }
  }
}

TEST(ReadRegularPosixTest, AFileLargerThanTheLimitIsNotReadAtAll) {
  TempDir dir;
  files::write_all(dir.sub("big"), std::string(100, 'x'));
  std::string bytes;
  // One byte short of the file's 100: the overrun comes back as more with the full size, not as an
  // error, and no partial bytes are handed over.
  const FileRead read = read_regular(dir.sub("big"), 99, bytes);
  EXPECT_FALSE(read.error);
  EXPECT_TRUE(read.more);
  EXPECT_EQ(read.size, 100u);
  EXPECT_EQ(bytes, "");
  // The limit is inclusive, so 100 bytes fit a limit of 100.
  EXPECT_FALSE(read_regular(dir.sub("big"), 100, bytes).more);
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_THROW(files::read_all(dir.sub("big"), 99), FileError);
}

}  // namespace
}  // namespace sorune::platform
