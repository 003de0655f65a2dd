// Reading only regular files on Windows: a device name is refused at once,
// and the codes of a full disk are one kind of failure.
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "common/files.h"
#include "platform/file_move.h"
#include "platform/file_read.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune::platform {
namespace {

TEST(ReadRegularWinTest, ADeviceIsRefusedAndAFileRead) {
  test_util::TempDir dir;
  files::write_all(dir.sub("医院設定.json"), "{}");
  std::string bytes;
  EXPECT_FALSE(read_regular(dir.sub("医院設定.json"), 1024, bytes).error);
  EXPECT_EQ(bytes, "{}");
  const FileRead device = read_regular("NUL", 1024, bytes);
  EXPECT_TRUE(device.not_regular);
  EXPECT_TRUE(device.error);
  EXPECT_EQ(bytes, "");
}

TEST(ReadRegularWinTest, EveryFullDiskCodeIsOneKind) {
  for (DWORD code : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(trouble_of(std::error_code(static_cast<int>(code), std::system_category())), FileTrouble::disk_full);
  }
}

}  // namespace
}  // namespace sorune::platform
