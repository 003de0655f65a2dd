/*
 * Checks how JSON text turns into appointment records and shift schedules, and which shapes raise
 * ValueError. Records come from an array of objects with Japanese keys; a schedule comes from an
 * object in a month form or a by-date form. Each test passes literals straight to a parser and
 * shares no state.
 */
#include "model/json_input.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace sorune {
namespace {

TEST(JsonInputTest, RecordsByJapaneseFieldNames) {
  auto recs = records_from_json(R"([
    {"予約日": "令和8.07.04", "開始": "9:00", "終了": "9:30", "患者No": 1234, "氏名": "山田", "日付要確認": true},
    {"予約日": "令和8.07.05", "開始": "10:00", "終了": "10:30", "要注意": null}
  ])");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].date(), "令和8.07.04");
  EXPECT_EQ(recs[0].patient_no(), "1234");
  EXPECT_EQ(recs[0].name(), "山田");
  EXPECT_EQ(recs[0].chair(), "");  // missing fields are empty
  EXPECT_TRUE(recs[0].date_doubtful);
  EXPECT_FALSE(recs[1].date_doubtful);
  EXPECT_EQ(recs[1].caution(), "");
  EXPECT_TRUE(records_from_json("[]").empty());
}

TEST(JsonInputTest, RejectsWhatIsNoList) {
  // In turn: an object in place of the list, an element that is no object, a key other than 開始, an
  // array as a field value, and unfinished JSON.
  for (const char* bad : {R"({"予約日": "x"})", R"([1])", R"([{"開始時刻": "9:00"}])", R"([{"開始": ["9:00"]}])", "["}) {
    EXPECT_THROW(records_from_json(bad), ValueError) << bad;
  }
}

TEST(JsonInputTest, ShiftInBothForms) {
  ShiftSchedule month = shift_from_json(R"({"month": "2026-07", "days": {"4": [{"name": "院長", "role": "Dr", "start": "9:00", "end": "18:00"}], "5": []}})");
  EXPECT_EQ(month.month, "2026-07");
  ASSERT_EQ(month.days.size(), 2u);
  EXPECT_EQ(month.days.at(4), (ShiftList{{"院長", "Dr", "9:00", "18:00"}}));
  EXPECT_TRUE(month.days.at(5).empty());
  EXPECT_FALSE(month.by_date);

  ShiftSchedule by_date = shift_from_json(R"({"byDate": {"2026-07-04": [{"name": "TC", "role": "TC", "start": "9:00", "end": "13:00"}]}})");
  // Must stop on failure, as the next line dereferences by_date.
  ASSERT_TRUE(by_date.by_date);
  EXPECT_EQ(by_date.by_date->at("2026-07-04").at(0).name, "TC");

  for (const char* bad : {"[]", R"({"days": {"x": []}})", R"({"days": {"4": {}}})", R"({"byDate": []})"}) {
    EXPECT_THROW(shift_from_json(bad), ValueError) << bad;
  }
}

}  // namespace
}  // namespace sorune
