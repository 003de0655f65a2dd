// A page cut short by a full disk; the full disk is a file-size limit,
// which only POSIX has.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "report/page_file.h"
#include "tests/fixtures/full_disk.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

TEST(WritePageTest, APageCutShortByAFullDiskLeavesWhatStoodBefore) {
  test_util::TempDir dir;
  const std::string html = "<!doctype html>\n<p>" + std::string(200000, 'x') + "</p>\n</html>\n";
  const std::string earlier = "<html>前の日のお知らせ</html>\n";
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an earlier page of the name" : "a new page");
    const std::string page = dir.sub("ミオラお知らせ.html");
    if (existed) files::write_all(page, earlier);
    {
      test_util::FullDisk full(64 * 1024);
      EXPECT_THROW(write_page(page, html), FileError);
    }
    // No half page, and nothing beside it: the earlier page, or none.
    if (existed) {
      EXPECT_EQ(files::read_all(page), earlier);
      EXPECT_EQ(test_util::names_in(dir.str()), std::vector<std::string>{"ミオラお知らせ.html"});
    } else {
      EXPECT_TRUE(test_util::names_in(dir.str()).empty());
    }
    // With room again the page is written whole.
    write_page(page, html);
    EXPECT_EQ(files::read_all(page), "\xEF\xBB\xBF" + html);
    fs::remove(files::to_path(page));
  }
}

}  // namespace
}  // namespace sorune
