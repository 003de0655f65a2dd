/*
 * Checks that write_page, given a path already taken by a folder, throws FileError and leaves the
 * folder standing instead of removing it to make room for the page.
 */
#include "report/page_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

TEST(WritePageTest, AFolderUnderThePagesNameStays) {
  test_util::TempDir dir;
  const std::string page = dir.sub("読み取れませんでした_20260706_093000.html");
  fs::create_directory(files::to_path(page));
  EXPECT_THROW(write_page(page, "<html></html>\n"), FileError);
  EXPECT_TRUE(files::is_dir(page));
}

}  // namespace
}  // namespace sorune
