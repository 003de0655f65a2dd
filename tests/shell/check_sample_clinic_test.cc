// The sample clinic in resources/sample is there to show every kind of
// finding: each issue category turns up, and none floods the report.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "check/patrol.h"
#include "common/files.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"

namespace sorune {
namespace {

std::string sample(const std::string& name) { return files::join(SORUNE_SOURCE_DIR, "resources/sample/" + name); }

TEST(SampleClinic, ShowsEveryKindOfFindingAFewTimes) {
  const Settings settings = load(sample("sorune/医院設定.json"));
  EXPECT_EQ(settings.clinic_name, "みなと桜歯科クリニック");
  const std::vector<AppointmentRecord> recs = clean(parse_pdf(sample("予約一覧_サンプル.pdf")));
  const ShiftSchedule shift = parse_shift(sample("勤務予定表_サンプル.pdf"));
  const PatrolResult result = patrol(recs, &shift, &settings);

  std::map<std::string, int> count;
  for (const Issue& i : result.issues) ++count[i.category];
  for (const char* category :
       {"休診日に予約", "担当者ダブルブッキング", "チェア相乗り", "予約間のバッファ不足", "治療予約数", "カウンセリング数",
        "患者二重予約", "患者同日複数予約", "担当が休み", "担当が勤務時間外", "必須スタッフ欠勤", "人手不足の時間帯",
        "処置時間の不一致", "処置とチェアの不一致", "処置と担当の不一致", "担当者未設定", "処置未設定", "時間異常",
        "診療時間外", "要注意患者", "日付読み取り不確か"}) {
    EXPECT_GE(count[category], 1) << category;
    EXPECT_LE(count[category], 10) << category;
  }
  EXPECT_EQ(count.size(), 21u);

  std::map<std::string, int> blocks;
  for (const InfoBlock& b : result.infos) {
    for (const char* word : {"初診連携予約", "空き枠（", "昼休み帯", "特殊枠", "チェア稼働の偏り"}) {
      if (b.title.find(word) != std::string::npos) ++blocks[word];
    }
  }
  EXPECT_EQ(blocks.size(), 5u);
}

}  // namespace
}  // namespace sorune
