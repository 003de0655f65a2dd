// Renaming without replacing, the trouble a failed rename met, claiming a
// new name, and telling one file from another.
#include "platform/file_move.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "platform/file_identity.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

namespace fs = std::filesystem;
using test_util::TempDir;

// Each row runs in a fresh folder with one real sub-folder and one plain file, so a target under
// ふつうのファイル has a file where its parent belongs. A failed move must leave the source and whatever
// stood at the target with their old contents.
TEST(RenameNoReplaceTest, MovesOrSaysWhatStoodInTheWay) {
  struct Case {
    const char* what;
    const char* target;  // relative to the folder
    bool target_taken;
    bool source_gone;
    FileTrouble want;
  };
  const Case cases[] = {
      {"a free name", "新しい名前.csv", false, false, FileTrouble::none},
      {"into a sub-folder", "チェック中/予約.csv", false, false, FileTrouble::none},
      {"a name already taken", "先客.csv", true, false, FileTrouble::exists},
      {"the source gone", "どこか.csv", false, true, FileTrouble::gone},
      {"a missing folder", "ない/予約.csv", false, false, FileTrouble::not_a_folder},
      {"a file where the folder belongs", "ふつうのファイル/予約.csv", false, false, FileTrouble::not_a_folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(files::to_path(dir.sub("チェック中")));
    files::write_all(dir.sub("ふつうのファイル"), "x");
    const std::string from = dir.sub("予約.csv");
    // In the row without a source the target is free and its folder exists, so nothing else can
    // cause the failure.
    if (!c.source_gone) files::write_all(from, "中身");
    const std::string to = files::join(dir.str(), c.target);
    // The earlier file holds other text than the source, so a silent replacement would show in the
    // last check.
    if (c.target_taken) files::write_all(to, "先客の中身");
    std::error_code ec;
    EXPECT_EQ(rename_no_replace(from, to, ec), c.want) << ec.message();
    // The error code and the returned trouble must agree: ec is clear exactly when the result is
    // none.
    EXPECT_EQ(!ec, c.want == FileTrouble::none);
    if (c.want == FileTrouble::none) {
      EXPECT_FALSE(files::exists(from));
      EXPECT_EQ(files::read_all(to), "中身");
    } else if (!c.source_gone) {
      EXPECT_EQ(files::read_all(from), "中身") << "the source stays";
    }
    if (c.target_taken) {
      EXPECT_EQ(files::read_all(to), "先客の中身") << "never replaced";
    }
  }
}

// The first call makes an empty file and the second finds the name taken. A missing parent folder
// gives false as well, so false alone does not say that the name exists.
TEST(CreateNewFileTest, OnlyTheFirstMakesIt) {
  TempDir dir;
  const std::string path = dir.sub("ミオラ結果_20260706_090000.html");
  EXPECT_TRUE(create_new_file(path));
  EXPECT_FALSE(create_new_file(path));
  EXPECT_EQ(files::read_all(path), "");
  EXPECT_FALSE(create_new_file(dir.sub("ない/x.html")));
}

TEST(FileIdentityTest, TheSameFileUntilItIsRewrittenOrReplaced) {
  TempDir dir;
  const std::string path = dir.sub("予約.csv");
  EXPECT_FALSE(file_identity(path));
  files::write_all(path, "一行目\n");
  const std::optional<FileIdentity> first = file_identity(path);
  ASSERT_TRUE(first);
  // Size counts bytes: three characters of three bytes each in UTF-8 and the newline make 10.
  EXPECT_EQ(first->size, std::string("一行目\n").size());
  EXPECT_EQ(file_identity(path), first);

  // Moved, it is still the same file.
  const std::string moved = dir.sub("移した.csv");
  fs::rename(files::to_path(path), files::to_path(moved));
  EXPECT_EQ(file_identity(moved), first);

  // Another file of the same size and time at the name is not, where the
  // file system numbers its files (POSIX).
  files::write_all(path, "一行目\n");
  // Both files get one time cut to whole seconds, so that fractions of a second cannot tell them
  // apart.
  const auto second = std::chrono::time_point_cast<std::chrono::seconds>(fs::last_write_time(files::to_path(moved)));
  fs::last_write_time(files::to_path(path), second);
  fs::last_write_time(files::to_path(moved), second);
  const std::optional<FileIdentity> same_time = file_identity(moved);
  const std::optional<FileIdentity> other = file_identity(path);
  ASSERT_TRUE(other && same_time);
  EXPECT_EQ(other->size, same_time->size);
  EXPECT_EQ(other->mtime_ns, same_time->mtime_ns);
  // A file_id of 0 means there is no file number to compare. Size and time are equal here, so the
  // check would have nothing left to go by.
  if (same_time->file_id != 0) {
    EXPECT_NE(other, same_time);
  }
  // Rewritten with more, it differs in size.
  files::write_all(moved, "一行目\n二行目\n");
  // The file grows from 10 bytes to 20, so the result does not hang on the clock having moved on.
  EXPECT_NE(file_identity(moved), same_time);
}

// The kind of a failure, decided from its code where the operation failed:
// every way of finding no room is one kind, whatever the words.
TEST(TroubleOfTest, TheKindOfAFailureFromItsCode) {
  struct Case {
    const char* what;
    int err;
    FileTrouble want;
  };
  std::vector<Case> cases = {
      {"no space left on the device", ENOSPC, FileTrouble::disk_full},
      {"a file grown past what may be written", EFBIG, FileTrouble::disk_full},
      {"gone", ENOENT, FileTrouble::gone},
      {"not allowed", EACCES, FileTrouble::denied},
      {"a read-only volume", EROFS, FileTrouble::denied},
      {"another volume", EXDEV, FileTrouble::other_volume},
      {"an input/output error", EIO, FileTrouble::other},
      {"nothing wrong", 0, FileTrouble::none},
  };
#ifdef EDQUOT
  cases.push_back({"the user's quota used up", EDQUOT, FileTrouble::disk_full});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(internal::trouble_of_errno(c.err), c.want);
    // std::filesystem reports its failures in the generic category.
    EXPECT_EQ(trouble_of(std::error_code(c.err, std::generic_category())), c.want);
  }
}

}  // namespace
}  // namespace sorune::platform
