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
  const Settings settings = settings::load(sample("sorune/医院設定.json"));
  EXPECT_EQ(settings.clinic_name, "みなと桜歯科クリニック");
  const std::vector<AppointmentRecord> recs = clean(parse_pdf(sample("予約一覧_サンプル.pdf")));
  const ShiftSchedule shift = parse_shift(sample("勤務予定表_サンプル.pdf"));
  const PatrolResult result = patrol(recs, &shift, &settings);

  std::map<Category, int> count;
  for (const Issue& i : result.issues) ++count[i.category];
  for (const CategoryRow& row : CATEGORIES) {
    EXPECT_GE(count[row.category], 1) << row.name;
    EXPECT_LE(count[row.category], 10) << row.name;
  }

  std::map<InfoKind, int> blocks;
  for (const InfoBlock& b : result.infos) ++blocks[b.kind];
  for (InfoKind kind : {InfoKind::kFirstVisitLinks, InfoKind::kFreeSlots, InfoKind::kLunchFreeSlots,
                        InfoKind::kSpecialSlots, InfoKind::kChairBalance}) {
    EXPECT_GE(blocks[kind], 1) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace sorune
