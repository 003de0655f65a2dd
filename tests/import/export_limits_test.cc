// The bounds of one export: rows, fields and file size. Each limit lets an
// export exactly at it through and refuses one past it with a ReadError that
// names the limit, before the reader holds the oversized file in memory.
#include "import/export_limits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "import/csv_parser.h"
#include "import/grid_import.h"
#include "import/sorune_import.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

using test_util::TempDir;

// The refusal's message, or "" when `read` did not throw ReadError.
std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const ReadError& e) {
    return e.what();
  }
  return "";
}

const std::string kRowLimit = std::to_string(EXPORT_MAX_ROWS) + " 行";

ImportConfig simple_config() {
  return ImportConfig::from_json(Json::parse(R"({"columns": {"予約日": "日付", "開始": "開始"}})"));
}

// `n` lines: the header, then bookings.
std::string csv_lines(std::size_t n) {
  std::string text = "日付,開始\n";
  for (std::size_t i = 1; i < n; ++i) text += "2026/7/6,9:00\n";
  return text;
}

TEST(ExportLimitsTest, CsvRowsUpToTheLimit) {
  EXPECT_EQ(parse_csv(csv_lines(EXPORT_MAX_ROWS), ',').size(), EXPORT_MAX_ROWS);
  EXPECT_NE(refusal([] { parse_csv(csv_lines(EXPORT_MAX_ROWS + 1), ','); }).find(kRowLimit), std::string::npos);
  // Empty lines are rows too: a file of line breaks is no way past the limit.
  EXPECT_NE(refusal([] { parse_csv(std::string(EXPORT_MAX_ROWS + 1, '\n'), ','); }).find(kRowLimit),
            std::string::npos);
  // A text ending inside quotes still counts its last row.
  EXPECT_NE(refusal([] { parse_csv(std::string(EXPORT_MAX_ROWS, '\n') + "\"open", ','); }).find(kRowLimit),
            std::string::npos);
}

TEST(ExportLimitsTest, CsvFieldsUpToTheLimit) {
  // One line of separators only: every field is empty, and there are one
  // more of them than separators.
  EXPECT_EQ(parse_csv(std::string(CSV_MAX_CELLS - 1, ','), ',')[0].size(), CSV_MAX_CELLS);
  const std::string message = refusal([] { parse_csv(std::string(CSV_MAX_CELLS, ','), ','); });
  EXPECT_NE(message.find(std::to_string(CSV_MAX_CELLS)), std::string::npos) << message;
}

TEST(ExportLimitsTest, RowsOfAnyExportUpToTheLimit) {
  const ImportConfig config = simple_config();
  // Workbook rows reach the importer as they are: header plus bookings.
  Rows rows(EXPORT_MAX_ROWS, Row{"2026/7/6", "9:00"});
  rows[0] = {"日付", "開始"};
  EXPECT_EQ(internal::_rows_to_records(rows, config).size(), EXPORT_MAX_ROWS - 1);
  // Empty rows of a sheet are not counted: a stray cell far down is one row.
  rows.back().clear();
  rows.resize(3 * EXPORT_MAX_ROWS);
  rows.push_back({"", "", "メモ"});
  EXPECT_EQ(internal::_rows_to_records(rows, config).size(), EXPORT_MAX_ROWS - 2);
  rows.push_back({"2026/7/6", "9:00"});
  EXPECT_NE(refusal([&] { internal::_rows_to_records(rows, config); }).find(kRowLimit), std::string::npos);

  // Mapped rows handed over directly are held to the same number.
  std::vector<internal::RowMap> reader(EXPORT_MAX_ROWS + 1, internal::RowMap{{"日付", "2026/7/6"}, {"開始", "9:00"}});
  EXPECT_NE(refusal([&] { internal::_read_reader(reader, config); }).find(kRowLimit), std::string::npos);
  reader.pop_back();
  EXPECT_EQ(internal::_read_reader(reader, config).size(), EXPORT_MAX_ROWS);
}

TEST(ExportLimitsTest, GridWithMoreAppointmentsThanRows) {
  // Two chairs, one appointment each per time row: twice as many records as
  // rows, so the rows alone stay under the limit.
  Rows rows = {{"2026/7/6"}, {"時間", "DH1", "DH2"}};
  for (std::size_t i = 0; rows.size() <= EXPORT_MAX_ROWS / 2 + 2; ++i) {
    rows.push_back({"9:00", "9:00-9:30<" + std::to_string(2 * i) + ">", "9:00-9:30<" + std::to_string(2 * i + 1) + ">"});
  }
  ASSERT_TRUE(is_grid(rows));
  ASSERT_GT(grid_records(rows).size(), EXPORT_MAX_ROWS);
  EXPECT_NE(refusal([&] { internal::_rows_to_records(rows, simple_config()); }).find(kRowLimit), std::string::npos);
}

TEST(ExportLimitsTest, FilesPastTheSizeLimitAreRefusedUnread) {
  TempDir tmp;
  const ImportConfig config = simple_config();
  for (const char* name : {"大きい.csv", "大きい.xlsx", "大きい.XLS", "大きい.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = tmp.sub(name);
    // A sparse file: as large as it says, without the bytes on the disk. Its
    // content is no export at all, so only the size check can refuse it
    // with this message.
    files::write_all(path, "");
    std::filesystem::resize_file(files::to_path(path), EXPORT_MAX_FILE_BYTES + 1);
    const std::string message = refusal([&] { read_any(path, config); });
    EXPECT_NE(message.find("65 MB"), std::string::npos) << message;
    EXPECT_NE(message.find("64 MB までのファイル"), std::string::npos) << message;
  }
  // At the limit the file goes on to its reader, which finds no workbook in it.
  const std::string at_limit = tmp.sub("ちょうど.xlsx");
  files::write_all(at_limit, "");
  std::filesystem::resize_file(files::to_path(at_limit), EXPORT_MAX_FILE_BYTES);
  const std::string message = refusal([&] { read_any(at_limit, config); });
  EXPECT_NE(message, "");
  EXPECT_EQ(message.find("64 MB までのファイル"), std::string::npos) << message;

  files::write_all(tmp.sub("b.csv"), "");
  std::filesystem::resize_file(files::to_path(tmp.sub("b.csv")), EXPORT_MAX_FILE_BYTES + 1);
  EXPECT_NE(refusal([&] { read_csv(tmp.sub("b.csv"), config); }).find("64 MB までのファイル"), std::string::npos);
}

}  // namespace
}  // namespace sorune
