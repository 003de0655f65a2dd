/*
 * Checks how a staff schedule PDF becomes a month and, for each day number, a list of who works
 * from when to when. The early tests call the internal steps directly: header text to role and
 * name, page text to month, and hand-made tables to day entries. The later ones print a July
 * schedule to a temporary PDF and run parse_shift over it, so that reading the PDF and those steps
 * are tried together. In the table tests the tables go in order into a single schedule, which is
 * then compared with the expected days.
 */
#include "import/parse_shift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "tests/fixtures/shift_pdf.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

TEST(ParseShiftHeader, RoleAndNameFromTheHeaderText) {
  struct Case {
    std::string header, role, name;
  };
  // An ASCII space is dropped even where no prefix matches, as 受付 山口 shows. If stripping leaves
  // nothing, the untouched header comes back, space included.
  const std::vector<Case> cases = {
      {"院長", "Dr", "院長"},            // a bare prefix keeps the header as the name
      {"院長 穂鷹", "Dr", "穂鷹"},
      {"Dr.木村", "Dr", "木村"},
      {"Dr. 木村", "Dr", "木村"},
      {"Dr木村", "Dr", "木村"},
      {"Dr.", "Dr", "Dr."},
      {"DH．佐藤", "DH", "佐藤"},         // full-width stop
      {"DH 佐藤", "DH", "佐藤"},
      {"TC.高橋", "TC", ".高橋"},         // the stop after TC stays
      {"RD.中島", "RD", ".中島"},
      {"RD", "RD", "RD"},
      {"dr.木村", "他", "dr.木村"},        // case-sensitive
      {"受付 山口", "他", "受付山口"},
      {"Dr　木村", "Dr", "　木村"},       // the ideographic space stays
      {"ＤＨ佐藤", "他", "ＤＨ佐藤"},      // full-width letters are no prefix
      {"DH ．", "DH", "DH ．"},          // nothing left after the prefix: as passed in
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::role_of(c.header), c.role) << c.header;
    EXPECT_EQ(internal::surname_of(c.header), c.name) << c.header;
  }
}

TEST(ParseShiftMonth, FromTheFirst200CharactersOfThePage) {
  EXPECT_EQ(internal::_month_of("2026年7月 勤務予定表"), "2026-07");
  EXPECT_EQ(internal::_month_of("ほるたか歯科医院\n2026年 \n12月分 勤務予定表"), "2026-12");
  // The month, unlike the year, is converted to ASCII and padded to two digits: ７ becomes 07.
  EXPECT_EQ(internal::_month_of("２０２６年７月"), "２０２６-07");  // the year as printed
  EXPECT_EQ(internal::_month_of("勤務予定表"), "");
  EXPECT_EQ(internal::_month_of("2026/7 勤務予定表"), "");
  // 194 characters before the heading: "2026年7" fits, "月" does not.
  EXPECT_EQ(internal::_month_of(std::string(194, 'x') + "2026年7月"), "");
  // 192 characters plus the 7 of the heading make 199, just inside the limit.
  EXPECT_EQ(internal::_month_of(std::string(192, 'x') + "2026年7月"), "2026-07");
  // Each 予 takes three bytes in UTF-8, so this filler is 576 bytes long; a limit counted in bytes
  // would cut the heading off.
  std::string kanji;
  for (int i = 0; i < 192; ++i) kanji += "予";  // counted in characters, not bytes
  EXPECT_EQ(internal::_month_of(kanji + "2026年7月"), "2026-07");
}

// Keeps two kinds of blank apart: nullptr becomes a cell without a value, while "" becomes a cell
// holding empty text.
PdfTableRow cells(std::initializer_list<const char*> texts) {
  PdfTableRow row;
  for (const char* t : texts) row.push_back(t ? PdfTableCell(t) : std::nullopt);
  return row;
}

// One schedule is passed to every call, so a later table adds to the days of the earlier ones. The
// page text is not involved here, which is why the month stays empty.
ShiftSchedule from_tables(const std::vector<PdfTable>& tables) {
  ShiftSchedule s;
  for (const PdfTable& t : tables) internal::_add_table(t, s);
  return s;
}

TEST(ParseShiftTable, ReadsDayRowsOfStaffColumns) {
  const ShiftSchedule s = from_tables({{
      cells({"日", "曜", "院長", "院長", "DH.佐藤", nullptr, "TC.高橋", ""}),
      cells({"1", "水", "9:00～18:00", "9:00～18:00", "9:00～\n13:00", "9:00～18:00", "10:00～19:00", "9:00～18:00"}),
      cells({"2", "木", "", "", "休", "", " 9:30～13:00 午前のみ ", "9:00～18:00"}),
      cells({"3", "金", "", "", "", "", ""}),  // shorter than the header
      cells({"４", "土", "", "9:00～13:00", "9:00〜13:00", "", "9:00-13:00"}),
      cells({"5日", "日", "", "9:00～18:00"}),
      cells({"6(月)", "", "", "9:00～18:00"}),
      cells({"", "", "", "9:00～18:00"}),
      cells({}),
  }});
  // Entries read name, role, start, end. Day 1 has the same range under both 院長 columns but
  // expects one entry, and ranges under the null and empty headers give none. Day 3 is present
  // with an empty list because its row was read. The rows 5日, 6(月) and the blank one add no day
  // although they hold a range, since their first cell is not a plain number; the full-width ４
  // does count as one.
  const std::map<int, ShiftList> want = {
      {1, {{"院長", "Dr", "9:00", "18:00"}, {"佐藤", "DH", "9:00", "13:00"}, {".高橋", "TC", "10:00", "19:00"}}},
      {2, {{".高橋", "TC", "9:30", "13:00"}}},
      {3, {}},
      {4, {{"院長", "Dr", "9:00", "13:00"}}},
  };
  EXPECT_EQ(s.days, want);
  EXPECT_EQ(s.month, "");
}

TEST(ParseShiftTable, OnlyARangeAtTheStartOfTheCellCounts) {
  struct Case {
    const char* cell;
    const char* start;  // nullptr: no entry
    const char* end;
  };
  // Line breaks vanish before matching, so a range split before the tilde is still found, whereas
  // spaces around the tilde prevent a match.
  const std::vector<Case> cases = {
      {"9:00～18:00", "9:00", "18:00"},
      {"09:00～18:00", "09:00", "18:00"},
      {"9:00～13:00\n14:00～18:00", "9:00", "13:00"},  // two ranges: the first
      {"9:00～18:00(研修)", "9:00", "18:00"},
      {"9:00\n～18:00", "9:00", "18:00"},
      {"9:00〜18:00", nullptr, nullptr},  // wave dash
      {"9:00-18:00", nullptr, nullptr},
      {"9:00 ～ 18:00", nullptr, nullptr},
      {"早9:00～18:00", nullptr, nullptr},
      {"休", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const ShiftSchedule s = from_tables({{cells({"日", "曜", "備考", "院長"}), cells({"7", "火", "", c.cell})}});
    // The day must exist even when the cell yields no entry; asserting it first also keeps at(7)
    // from throwing.
    ASSERT_EQ(s.days.count(7), 1u) << c.cell;
    const ShiftList& day = s.days.at(7);
    if (!c.start) {
      EXPECT_TRUE(day.empty()) << c.cell;
      continue;
    }
    ASSERT_EQ(day.size(), 1u) << c.cell;
    EXPECT_EQ(day[0].start, c.start) << c.cell;
    EXPECT_EQ(day[0].end, c.end) << c.cell;
  }
}

TEST(ParseShiftTable, TablesAddUpInTheOrderMet) {
  const ShiftSchedule s = from_tables({
      {cells({"日", "曜", "備考", "院長", "DH.佐藤", "DH.佐藤"}), cells({"1", "水", "", "9:00～18:00", "9:00～13:00", "14:00～18:00"})},
      {cells({"日", "曜", "備考", "TC.高橋"}), cells({"1", "水", "", "10:00～19:00"}), cells({"2", "木", "", "9:00～18:00"})},
      // A continuation without its own header: its first row is taken as one.
      {cells({"3", "金", "", "9:00～18:00"}), cells({"4", "土", "", "9:00～13:00"})},
      {cells({"日", "曜", "備考", "院長"})},  // a header and no day rows
  });
  // Day 1 collects entries from two tables, and two columns with the same header give 佐藤 two
  // shifts. Day 3 is missing because its row served as the header of the third table; the range in
  // that row then becomes the staff name on day 4, with the role 他 as it has no known prefix.
  const std::map<int, ShiftList> want = {
      {1,
       {{"院長", "Dr", "9:00", "18:00"},
        {"佐藤", "DH", "9:00", "13:00"},
        {"佐藤", "DH", "14:00", "18:00"},
        {".高橋", "TC", "10:00", "19:00"}}},
      {2, {{".高橋", "TC", "9:00", "18:00"}}},
      {4, {{"9:00～18:00", "他", "9:00", "13:00"}}},
  };
  EXPECT_EQ(s.days, want);
}

// A July schedule as a clinic prints it: days 1-16 on the first page and
// 17-31 on the second, each page with its own header row, the day and
// weekday headings merged into one cell, one range broken over two lines.
fixtures::ShiftDocument july() {
  using fixtures::ShiftPrintCell;
  using fixtures::ShiftPrintRow;
  // Starts with Monday to suit the index (d + 1) % 7 for July 2026: day 1 gives 2, 水, and day 5
  // gives 6, 日.
  const char* weekdays[] = {"月", "火", "水", "木", "金", "土", "日"};
  // The second number is the count of columns a cell spans. The spans add up to 7, matching the
  // seven cells of each day row, so 院長 stands over the fourth cell.
  const ShiftPrintRow header = {{"日付", 2}, {"備考", 1}, {"院長", 1}, {"Dr.木村", 1}, {"DH.佐藤", 1}, {"TC.高橋", 1}};
  fixtures::ShiftDocument doc;
  for (int page = 0; page < 2; ++page) {
    fixtures::ShiftPrintPage p;
    p.heading = {"2026年7月 勤務予定表", "テスト歯科"};
    fixtures::ShiftPrintTable t;
    t.rows.push_back(header);
    for (int d = page == 0 ? 1 : 17; d <= (page == 0 ? 16 : 31); ++d) {
      const bool sunday = (d + 1) % 7 == 6;  // 2026-07-05 is a Sunday
      ShiftPrintRow row = {{std::to_string(d)}, {weekdays[(d + 1) % 7]}, {sunday ? "休診" : ""}};
      if (sunday) {
        // Four blanks keep the row at full width under the staff headers; the closing note 休診 sits
        // in the 備考 column instead.
        row.insert(row.end(), {{""}, {""}, {""}, {""}});
      } else if (d == 4) {
        // Day 4 differs from the other working days so that a day off and a range broken over two
        // lines both pass through a real PDF.
        row.insert(row.end(), {{"9:00～13:00"}, {"公休"}, {"9:00～\n13:00"}, {"9:30～13:00"}});
      } else {
        row.insert(row.end(), {{"9:00～18:00"}, {"13:00～18:00"}, {"9:00～18:00"}, {"10:00～19:00"}});
      }
      t.rows.push_back(row);
    }
    p.tables.push_back(t);
    doc.pages.push_back(p);
  }
  return doc;
}

TEST(ParseShiftPdf, ReadsAScheduleSplitOverTwoPages) {
  test_util::TempDir dir;
  const std::string path = dir.sub("2026年7月勤務予定表.pdf");
  fixtures::shift_pdf(july()).save(path);

  const ShiftSchedule s = parse_shift(path);
  EXPECT_EQ(s.month, "2026-07");
  ASSERT_EQ(s.days.size(), 31u);
  // 木村 is absent because 公休 is not a time range.
  const ShiftList want4 = {{"院長", "Dr", "9:00", "13:00"}, {"佐藤", "DH", "9:00", "13:00"}, {".高橋", "TC", "9:30", "13:00"}};
  EXPECT_EQ(s.days.at(4), want4);
  EXPECT_TRUE(s.days.at(5).empty());  // Sunday: the row is there, nobody works
  const ShiftList want17 = {{"院長", "Dr", "9:00", "18:00"},
                            {"木村", "Dr", "13:00", "18:00"},
                            {"佐藤", "DH", "9:00", "18:00"},
                            {".高橋", "TC", "10:00", "19:00"}};
  EXPECT_EQ(s.days.at(17), want17);
  // The 31st is an ordinary Friday and the last row of page 2, so this shows that the second page
  // is read to its end.
  EXPECT_EQ(s.days.at(31), want17);
}

TEST(ParseShiftPdf, NoMonthHeadingLeavesTheMonthEmpty) {
  fixtures::ShiftDocument doc = july();
  // The heading is replaced on both pages, so neither supplies a month; the day rows must still be
  // read in full.
  for (auto& p : doc.pages) p.heading = {"勤務予定表"};
  test_util::TempDir dir;
  const std::string path = dir.sub("勤務予定表.pdf");
  fixtures::shift_pdf(doc).save(path);
  const ShiftSchedule s = parse_shift(path);
  EXPECT_EQ(s.month, "");
  EXPECT_EQ(s.days.size(), 31u);
}

TEST(ParseShiftPdf, ReaderFailuresPassThrough) {
  test_util::TempDir dir;
  // Nothing was written under this name, so opening the file fails, and the error must reach the
  // caller rather than turn into an empty schedule.
  EXPECT_THROW(parse_shift(dir.sub("無い.pdf")), Error);
}

}  // namespace
}  // namespace sorune
