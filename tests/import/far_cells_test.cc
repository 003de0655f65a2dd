// Workbooks whose few cells lie far apart: the readers do work in proportion
// to the cells present, and the importers make the same records of such a
// sheet as of the same sheet without its far-away cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "common/text.h"
#include "import/import_config.h"
#include "import/sorune_import.h"
#include "tests/fixtures/hostile_files.h"
#include "workbook/workbook.h"

namespace sorune {
namespace {

class FarCellsTest : public testing::Test {
 protected:
  void SetUp() override {
    static std::mt19937_64 rng{std::random_device{}()};
    dir_ = std::filesystem::temp_directory_path() / ("sorune_far_cells_test_" + std::to_string(rng()));
    std::filesystem::create_directories(dir_);
    config_.columns = {{"予約日", "日付"}, {"開始", "開始"}, {"氏名", "氏名"}};
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = files::join(files::from_path(dir_), name);
    files::write_all(path, bytes);
    return path;
  }

  std::filesystem::path dir_;
  ImportConfig config_;
};

// An appointment table of three columns: a header and three rows.
const char* const kTable[4][3] = {
    {"日付", "開始", "氏名"},
    {"2026/07/17", "9:30", "山田 花子"},
    {"2026/07/17", "10:00", "佐藤 一郎"},
    {"2026/07/18", "9:00", "鈴木 次郎"},
};

std::string xls_table() {
  std::string records;
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 3; ++c) {
      std::u16string wide;
      for (char32_t cp : text::to_u32(kTable[r][c])) wide += static_cast<char16_t>(cp);  // all in the BMP
      records += fixtures::xls_text(r, c, wide);
    }
  return records;
}

std::string xlsx_table() {
  std::string data;
  for (unsigned r = 0; r < 4; ++r) {
    data += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (unsigned c = 0; c < 3; ++c)
      data += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1) +
              "\" t=\"inlineStr\"><is><t>" + kTable[r][c] + "</t></is></c>";
    data += "</row>";
  }
  return data;
}

// A stray cell 4,000 rows down and 200 columns to the right would pad the
// sheet to 800,000 cells: rows end at their own last cell instead, and the
// records are those of the table alone.
TEST_F(FarCellsTest, XlsRowsEndAtTheirLastCellWhenPaddingWouldDwarfTheCells) {
  const std::string alone = write("alone.xls", fixtures::xls_book(xls_table()));
  const std::string stray =
      write("stray.xls", fixtures::xls_book(fixtures::xls_dimensions(65536, 256) + xls_table() +
                                            fixtures::xls_text(4000, 200, u"メモ")));

  // The table alone keeps its full-width rows.
  const Rows full = _excel_rows(alone);
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(full[1], (Row{"2026/07/17", "9:30", "山田 花子"}));

  const Rows rows = _excel_rows(stray);
  ASSERT_EQ(rows.size(), 4001u);
  for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(rows[r], full[r]) << r;
  EXPECT_TRUE(rows[4].empty());
  EXPECT_TRUE(rows[2000].empty());
  ASSERT_EQ(rows[4000].size(), 201u);
  EXPECT_EQ(rows[4000].back(), "メモ");
  EXPECT_EQ(rows[4000].front(), "");

  const std::vector<AppointmentRecord> want = read_any(alone, config_);
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(read_any(stray, config_), want);
}

// An .xlsx row always runs to its last cell, so values far to the right of
// many rows are refused with a plain message; one far cell is read, and the
// records do not change for it.
TEST_F(FarCellsTest, XlsxFarRightCellsOfManyRowsAreRefusedOneIsRead) {
  const std::string alone = write("alone.xlsx", fixtures::xlsx_book(xlsx_table()));
  const std::vector<AppointmentRecord> want = read_any(alone, config_);
  ASSERT_EQ(want.size(), 3u);

  std::string one_far = xlsx_table() + "<row r=\"9\"><c r=\"XFD9\"><v>1</v></c></row>";
  const std::string one = write("one.xlsx", fixtures::xlsx_book(one_far, "A1:XFD1048576"));
  EXPECT_EQ(read_any(one, config_), want);
  EXPECT_EQ(_excel_rows(one).back().size(), 16384u);

  std::string many_far = xlsx_table();
  for (int r = 10; r < 40; ++r)
    many_far += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
  const std::string many = write("many.xlsx", fixtures::xlsx_book(many_far));
  try {
    _excel_rows(many);
    ADD_FAILURE() << "30 rows reaching column XFD were read";
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("セルが多すぎます"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("離れた位置にあるセルを消して"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace sorune
