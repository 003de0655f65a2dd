// The shipped mascot pictures: one JPEG per mood under the exact names the
// pages look for, each small enough to embed twice in one page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"

namespace sorune {
namespace {

const std::vector<std::string> kPictures = {
    "ソルネちゃん_ver5.jpg",  // normal
    "ソルネちゃん（喜び座り）.jpg",  // perfect
    "ソルネちゃん（めっちゃ喜び立ち）.jpg",  // party
    "ソルネちゃん（怒り＋バインダー）.jpg",  // alert
    "ソルネちゃん（怒りバージョン）.jpg",  // angry
    "ソルネちゃん（悲しみバージョン）.jpg",  // sad
    "ソルネちゃん（歯ブラシ跨り）.jpg",  // fly
    "ソルネちゃん（立ち＋歯ブラシ下向き）.jpg",  // patrol
    "ソルネちゃん（立ち＋歯ブラシ上向き）.jpg",  // patrol2
};

TEST(MascotFiles, EveryMoodShipsAsASmallJpegWithItsDrawing) {
  const std::string mascot = files::join(files::join(SORUNE_SOURCE_DIR, "resources"), "ソルネちゃん");
  const std::string web = files::join(mascot, "web");
  for (const std::string& name : kPictures) {
    SCOPED_TRACE(name);
    const std::string path = files::join(web, name);
    ASSERT_TRUE(files::exists(path));
    const std::string bytes = files::read_all(path);
    EXPECT_GE(bytes.size(), 10u * 1024);
    EXPECT_LE(bytes.size(), 40u * 1024);
    // JPEG start-of-image and end-of-image markers.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    // The drawing it is rendered from.
    const std::string stem = name.substr(0, name.size() - 4);
    EXPECT_TRUE(files::exists(files::join(files::join(mascot, "src"), stem + ".svg")));
  }
}

}  // namespace
}  // namespace sorune
