// The sample clinic shipped in resources/sample: its PDFs must read back
// exactly as their descriptions in tests/fixtures/sample_clinic say, and be
// what make_sample_pdfs draws from those descriptions today.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "tests/fixtures/shift_pdf.h"
#include "tests/fixtures/vantoza_pdf.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

std::string source(const std::string& rel) { return files::join(SORUNE_SOURCE_DIR, rel); }

const std::string kList = source("resources/sample/予約一覧_サンプル.pdf");
const std::string kShift = source("resources/sample/勤務予定表_サンプル.pdf");

Json description(const std::string& name) {
  return json::parse(files::read_all(source("tests/fixtures/sample_clinic/" + name)));
}

TEST(SampleClinic, ListReadsBackAsDescribed) {
  const Json rows = description("予約一覧_サンプル.json")["rows"];
  const std::vector<AppointmentRecord> recs = clean(parse_pdf(kList));
  ASSERT_EQ(recs.size() + 1, rows.size());  // the last printed row is the total

  // A row printed without a date belongs to the date above it, so the last non-empty date is kept
  // across iterations. Declared inside the loop, it would leave such rows expecting an empty date.
  std::string date;
  int flagged = 0;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const Json& row = rows[i];
    // A row is either a plain array of cells or an object with "cells" and "loose", whose texts
    // are appended in order to the number cell.
    const Json& cells = row.is_array() ? row : row["cells"];
    auto cell = [&cells](std::size_t k) { return cells[k].get<std::string>(); };
    std::string no = cell(3);
    if (row.is_object()) {
      for (const Json& t : row["loose"]) no += t["text"].get<std::string>();
    }
    if (!cell(0).empty()) date = cell(0);
    const std::string time = cell(1);
    const std::string tilde = "～";
    std::string chair = cell(11);
    // The description may hold the half-width word where the record has the full-width one. Only
    // the last byte is carried over, so "ｶｳﾝｾﾘﾝｸﾞ2" becomes "カウンセリング2"; the text has to end in a
    // one-byte character.
    if (chair.find("ｳﾝｾﾘﾝｸﾞ") != std::string::npos) chair = "カウンセリング" + chair.substr(chair.size() - 1);
    // One entry for each field, in OUT_FIELDS order, because the loop below indexes up to
    // kFieldCount. In "9:00～9:30" the tilde is found at byte 4 and takes three bytes, so the end
    // time starts at byte 7. Cells 5, 8, 9, 14 and 15 are not compared.
    const std::vector<std::string> want = {date,
                                           time.substr(0, time.find(tilde)),
                                           time.substr(time.find(tilde) + tilde.size()),
                                           cell(2), no, cell(4), cell(6), cell(7), cell(10), chair,
                                           cell(12), cell(13), cell(16), cell(17)};
    for (std::size_t f = 0; f < kFieldCount; ++f) EXPECT_EQ(recs[i].fields[f], want[f]) << "row " << i << " " << OUT_FIELDS[f];
    flagged += recs[i].date_doubtful;
  }
  EXPECT_EQ(flagged, 1);  // the surgery morning whose printed date was lost
}

TEST(SampleClinic, ShiftScheduleReadsBackAsDescribed) {
  const ShiftSchedule s = parse_shift(kShift);
  EXPECT_EQ(s.month, "2026-07");
  // July has 31 days, and a day without shifts still needs its own empty list, or at(5) below
  // would throw.
  ASSERT_EQ(s.days.size(), 31u);
  std::size_t entries = 0, ranges = 0;
  for (const auto& [day, list] : s.days) entries += list.size();
  const Json doc = description("勤務予定表_サンプル.json");
  for (const Json& page : doc["pages"]) {
    for (const Json& table : page["tables"]) {
      for (std::size_t r = 1; r < table.size(); ++r) {
        // Row 0 and the first three columns are not counted. Each other cell with a range adds
        // one, so a shift dropped or read twice upsets the equality.
        for (std::size_t c = 3; c < table[r].size(); ++c) ranges += table[r][c].get<std::string>().find("～") != std::string::npos;
      }
    }
  }
  EXPECT_EQ(entries, ranges);
  EXPECT_TRUE(s.days.at(5).empty());  // Sunday
  EXPECT_EQ(s.days.at(13).front(), (ShiftEntry{"木村", "Dr", "9:00", "18:00"}));  // the director is away
  const ShiftList& d22 = s.days.at(22);
  EXPECT_EQ(d22.at(1), (ShiftEntry{"木村", "Dr", "13:00", "18:00"}));  // a note under the range
  EXPECT_EQ(d22.back(), (ShiftEntry{"受付中村", "他", "8:45", "17:45"}));
}

TEST(SampleClinic, CommittedPdfsMatchTheirDescriptions) {
  test_util::TempDir dir;
  fixtures::list_pdf(fixtures::list_from_json(description("予約一覧_サンプル.json"))).save(dir.sub("list.pdf"));
  fixtures::shift_pdf(fixtures::shift_from_json(description("勤務予定表_サンプル.json"))).save(dir.sub("shift.pdf"));
  // What the parser reads is compared, not the file bytes, so PDFs that differ only in ways it
  // does not report still match.
  EXPECT_EQ(parse_pdf(dir.sub("list.pdf")), parse_pdf(kList)) << "redraw resources/sample with make_sample_pdfs";
  EXPECT_EQ(parse_shift(dir.sub("shift.pdf")), parse_shift(kShift)) << "redraw resources/sample with make_sample_pdfs";
}

}  // namespace
}  // namespace sorune
