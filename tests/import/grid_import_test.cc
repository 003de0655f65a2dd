#include "import/grid_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_config.h"
#include "import/sorune_import.h"

namespace sorune {
namespace {

// The fields a grid record fills, in one line for compact expectations:
// 予約日|開始|終了|患者No|氏名|年齢|スタッフ|チェア|処置名|特記事項
std::string brief(const AppointmentRecord& r) {
  std::string out;
  for (Field f : {Field::kDate, Field::kStart, Field::kEnd, Field::kPatientNo, Field::kName, Field::kAge,
                  Field::kStaff, Field::kChair, Field::kProcedure, Field::kRemarks}) {
    if (f != Field::kDate) out += '|';
    out += r[f];
  }
  return out;
}

std::vector<std::string> briefs(const std::vector<AppointmentRecord>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(brief(r));
  return out;
}

TEST(GridInfoTest, SplitsInformationLines) {
  struct Case {
    const char* line;
    internal::GridInfo want;
  };
  const Case cases[] = {
      {"山田 花子/ヤマダ ハナコ/45歳/根管治療/院長", {"山田 花子", "45", "根管治療", "院長"}},
      {"山田花子/根管治療/院長", {"山田花子", "", "根管治療", "院長"}},
      {" 山田花子 / / 根管治療 ", {"山田花子", "", "根管治療", ""}},
      // A last field that cannot be a person joins the procedure.
      {"山田花子/ＳＲＰ/SRP(1/3)", {"山田花子", "", "ＳＲＰ SRP(1", ""}},
      {"山田花子/検診/PMTC2回目", {"山田花子", "", "検診 PMTC2回目", ""}},
      {"山田花子/検診/ホワイトニング相談", {"山田花子", "", "検診 ホワイトニング相談", ""}},
      {"山田花子/検診/（TC）", {"山田花子", "", "検診 （TC）", ""}},
      {"山田花子/検診/ｶｳﾝｾﾗｰ", {"山田花子", "", "検診", "ｶｳﾝｾﾗｰ"}},
      {"山田花子/検診/ｶｳﾝｾﾗｰ鈴木", {"山田花子", "", "検診 ｶｳﾝｾﾗｰ鈴木", ""}},
      // A katakana procedure right after the name is taken for the reading.
      {"山田花子/クリーニング/院長", {"山田花子", "", "院長", ""}},
      // Age: digits before the first ASCII "(", run together.
      {"山田花子/ヤマダ/45歳(3)/抜歯/院長", {"山田花子", "45", "抜歯", "院長"}},
      {"山田花子/1歳6ヶ月/検診/鈴木", {"山田花子", "16", "検診", "鈴木"}},
      {"山田花子/５歳（３）/検診/鈴木", {"山田花子", "５３", "検診", "鈴木"}},
      // A reading in hiragana becomes the procedure; the age field then is
      // tested as the staff and joins the procedure; the rest is ignored.
      {"山田花子/やまだはなこ/45歳/根管治療/院長", {"山田花子", "", "やまだはなこ 45歳", ""}},
      {"", {"", "", "", ""}},
      {" / / ", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::_grid_info(c.line), c.want) << c.line;
  }
}

TEST(GridInfoTest, StaffLike) {
  for (const char* yes : {"院長", "TC", "ｶｳﾝｾﾗｰ", "衛生士 田中"}) EXPECT_TRUE(internal::_staff_like(yes)) << yes;
  for (const char* no : {"", "DH2", "ＤＨ２", "鈴木(代)", "鈴木（代）", "ｶｳﾝｾﾗｰ鈴木"}) {
    EXPECT_FALSE(internal::_staff_like(no)) << no;
  }
}

TEST(GridRecordsTest, ReadsCellsWithTitleHeaderDateAndNotes) {
  const Rows rows = {
      {"診療予約表", "2026年7月4日(土)", "", ""},  // a dated title row is no header
      {"時間", "ユニット1", " ユニット2 ", "相談室"},
      {"9:00",
       "9:00-9:30<101>\n山田　花子/ヤマダ ハナコ/45歳/根管治療/院長\n 痛み強い \n\n麻酔追加\n"
       "9:30～10:00＜102＞\n佐藤一郎/抜歯/鈴木",
       "前置き 9：00 〜 9：45 <103>", "10:00-10:30<104>"},
      {"9:30", "9:00-9:30<101>\n山田　花子/重複", "", "なし"},
  };
  EXPECT_EQ(briefs(grid_records(rows)),
            (std::vector<std::string>{
                "令和8.07.04|09:00|09:30|101|山田 花子|45|院長|ユニット1|根管治療|痛み強い 麻酔追加",
                "令和8.07.04|09:30|10:00|102|佐藤一郎||鈴木|ユニット1|抜歯|",
                "令和8.07.04|09:00|09:45|103||||ユニット2||",
                "令和8.07.04|10:00|10:30|104||||相談室||",
            }));
}

TEST(GridRecordsTest, DuplicatesAcrossTimeRowsAndChairs) {
  // The same mark in three time rows of one chair gives one record; in a
  // second chair it is another appointment.
  const Rows with_header = {
      {"時間", "Dr1", "Dr2"},
      {"9:00", "9:00-9:45<7>\n田中/検診/院長", "9:00-9:45<7>\n田中/検診/院長"},
      {"9:15", "9:00-9:45<7>\n田中/検診/院長", ""},
      {"9:30", "9:00-9:45<7>\n田中/検診/院長 9:00-9:45<7>", ""},
  };
  EXPECT_EQ(briefs(grid_records(with_header)),
            (std::vector<std::string>{"|09:00|09:45|7|田中||院長|Dr1|検診|",
                                      "|09:00|09:45|7|田中||院長|Dr2|検診|"}));

  // Without a header every chair is empty, so the second chair's copy is
  // the same appointment.
  Rows no_header(with_header.begin() + 1, with_header.end());
  EXPECT_EQ(briefs(grid_records(no_header)), (std::vector<std::string>{"|09:00|09:45|7|田中||院長||検診|"}));
}

TEST(GridRecordsTest, FirstColumnAndHeaderSearch) {
  // Marks in the time column are never read; a mark row before any
  // qualifying row ends the header search, so chairs stay empty.
  const Rows rows = {
      {"9:00-9:30<1>", "9:00-9:30<2>", ""},
      {"時間", "Dr1", "Dr2"},
      {"9:00", "", "9:00-9:30<3>"},
  };
  EXPECT_EQ(briefs(grid_records(rows)),
            (std::vector<std::string>{"|09:00|09:30|2||||||", "|09:00|09:30|3||||||"}));

  // A header row shorter than the data row leaves the extra column's chair empty.
  const Rows short_header = {{"時間", "Dr1", "Dr2"}, {"9:00", "", "", "9:00-9:30<4>"}};
  EXPECT_EQ(briefs(grid_records(short_header)), (std::vector<std::string>{"|09:00|09:30|4||||||"}));
}

TEST(GridRecordsTest, DateFromTheFirstFiveRows) {
  struct Case {
    const char* cell;
    int row;
    const char* want;
  };
  const Case cases[] = {
      {"2026/07/04", 0, "令和8.07.04"},
      {"予約表 2026年7月4日", 4, "令和8.07.04"},
      {"2026-7-4", 1, "令和8.07.04"},
      {"2026/07/04", 5, ""},  // too far down
      {"7月4日", 0, ""},
  };
  for (const Case& c : cases) {
    Rows rows(6, Row{"", ""});
    rows[c.row][1] = c.cell;
    rows.push_back({"9:00", "9:00-9:30<1>"});
    auto recs = grid_records(rows);
    ASSERT_EQ(recs.size(), 1u) << c.cell;
    EXPECT_EQ(recs[0][Field::kDate], c.want) << c.cell;
    EXPECT_TRUE(recs[0][Field::kCategory].empty() && recs[0][Field::kSex].empty() &&
                recs[0][Field::kComplaint].empty() && recs[0][Field::kCaution].empty());
    EXPECT_FALSE(recs[0].date_doubtful);
  }
}

TEST(GridRecordsTest, IsGridLooksAtTheFirstSixtyRows) {
  Rows rows(61, Row{"", "予約なし"});
  EXPECT_FALSE(is_grid(rows));
  rows[60][1] = "9:00-9:30<1>";
  EXPECT_FALSE(is_grid(rows));
  rows[59][0] = "メモ 10:00 ~ 10:30 ＜55＞";
  EXPECT_TRUE(is_grid(rows));
  EXPECT_FALSE(is_grid({{"9:00-9:30 <>"}, {"9:00/9:30<1>"}, {"9:0-9:30<1>"}}));
}

TEST(GridRecordsTest, ConfigurationPlaysNoPartForGrids) {
  ImportConfig cfg = ImportConfig::from_json(
      Json::parse(R"({"columns": {"開始": "開始", "チェア": "チェア"}, "chair_map": {"Dr1": "X"}})"));
  const Rows rows = {{"時間", "Dr1", "Dr2"}, {"9:00", "9:00-9:30<1>\n田中/検診/院長", ""}};
  auto recs = internal::_rows_to_records(rows, cfg);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0][Field::kChair], "Dr1");
}

}  // namespace
}  // namespace sorune
