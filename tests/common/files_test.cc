// Whole-file writes: replaced at once, and never sharing a temporary file
// with another writer of the same file; copies that take their name whole.
#include "common/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "platform/sorune_paths.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;

class WriteAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sorune_files_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return files::join(files::from_path(dir_), name); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) out.push_back(files::from_path(e.path().filename()));
    return out;
  }

  fs::path dir_;
};

TEST_F(WriteAllTest, WritersOfOneFileAtOnceAllSucceedAndTheFileIsOneOfTheirsWhole) {
  // Two first runs write the same settings file at once; each writer here
  // writes a text of its own length, so a mixed file shows in its size.
  const std::string target = path("医院設定.json");
  std::vector<std::thread> writers;
  std::vector<int> failures(6, 0);
  for (int w = 0; w < 6; ++w) {
    writers.emplace_back([&, w] {
      const std::string text(1000 + w * 7919, static_cast<char>('a' + w));
      for (int i = 0; i < 25; ++i) {
        try {
          files::write_all(target, text);
        } catch (const FileError&) {
          ++failures[w];
        }
      }
    });
  }
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < 6; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;
  const std::string got = files::read_all(target);
  ASSERT_FALSE(got.empty());
  const int w = got[0] - 'a';
  ASSERT_GE(w, 0);
  ASSERT_LT(w, 6);
  EXPECT_EQ(got, std::string(1000 + w * 7919, got[0]));
  EXPECT_EQ(names(), std::vector<std::string>{"医院設定.json"});
}

TEST_F(WriteAllTest, AWriteThatCannotBeRenamedKeepsNothingBesideTheTarget) {
  // The target's place is a folder: the rename fails and the temporary file goes.
  fs::create_directories(dir_ / "state.json" / "x");
  EXPECT_THROW(files::write_all(path("state.json"), "{}"), FileError);
  EXPECT_EQ(names(), std::vector<std::string>{"state.json"});
  EXPECT_TRUE(fs::is_directory(dir_ / "state.json"));
}

TEST_F(WriteAllTest, ACopyTakesItsNameWholeAndOnlyWhereNothingStands) {
  struct Case {
    const char* what;
    char source;  // 'f' a file, 'd' a folder, '-' nothing
    bool target_taken;
    bool copied;
  };
  const Case cases[] = {
      {"a shipped page to a free name", 'f', false, true},
      {"a name the clinic already has", 'f', true, false},
      {"a folder among the shipped files", 'd', false, false},
      {"a shipped file gone", '-', false, false},
  };
  const std::string bytes = "\xEF\xBB\xBF<html>" + std::string(100000, 'x') + "</html>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string from = path("元.html");
    const std::string to = path("写し.html");
    if (c.source == 'f') files::write_all(from, bytes);
    if (c.source == 'd') fs::create_directory(files::to_path(from));
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    if (c.source == 'f') fs::last_write_time(files::to_path(from), old_time);
    if (c.target_taken) files::write_all(to, "医院の版");

    const std::error_code ec = files::copy_new(from, to);
    EXPECT_EQ(!ec, c.copied) << ec.message();
    if (c.copied) {
      EXPECT_EQ(files::read_all(to), bytes);
      EXPECT_EQ(fs::last_write_time(files::to_path(to)), old_time);
    } else if (c.target_taken) {
      EXPECT_EQ(ec, std::errc::file_exists);
      EXPECT_EQ(files::read_all(to), "医院の版") << "never replaced";
    } else {
      EXPECT_FALSE(files::exists(to));
    }
    // Nothing beside: no temporary file left in any case.
    std::vector<std::string> want;
    if (c.source != '-') want.push_back("元.html");
    if (c.copied || c.target_taken) want.push_back("写し.html");
    std::vector<std::string> got = names();
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(LineEndsTest, EveryLineFeedBecomesOneWindowsLineEnd) {
  const struct {
    std::string_view text;
    std::string windows;
  } cases[] = {
      {"", ""},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb"},          // already CR LF: one line end, not two
      {"\n\n", "\r\n\r\n"},
      {"a\rb", "a\rb"},                // a lone CR is no line feed
      {"\r\r\n", "\r\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::with_line_ends(c.text, true), c.windows) << c.text;
    EXPECT_EQ(files::with_line_ends(c.text, false), c.text) << c.text;
  }
  // CR LF on Windows only.
  EXPECT_EQ(files::with_platform_line_ends("a\nb\n"), IS_WIN ? "a\r\nb\r\n" : "a\nb\n");
}

}  // namespace
}  // namespace sorune
