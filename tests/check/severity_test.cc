// Levels and categories of findings: which texts are the three levels, the
// one order both reports list them in, and the category table.
#include "settings/severity.h"

#include <gtest/gtest.h>

#include <set>

#include "check/category.h"
#include "check/patrol.h"

namespace sorune {
namespace {

TEST(SeverityTest, LevelTextsFromTheSettings) {
  struct Case {
    std::string text;
    Severity::Kind kind;
    int rank;
  };
  const Case cases[] = {
      {"エラー", Severity::Kind::kError, 0},
      {"警告", Severity::Kind::kWarning, 1},
      {"注意", Severity::Kind::kNote, 2},
      // Exact texts only: anything else is a level of the clinic's own.
      {"要相談", Severity::Kind::kCustom, 3},
      {"", Severity::Kind::kCustom, 3},
      {"エラー ", Severity::Kind::kCustom, 3},
      {"ｴﾗｰ", Severity::Kind::kCustom, 3},
      {"error", Severity::Kind::kCustom, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("「" + c.text + "」");
    const Severity level = Severity::from_text(c.text);
    // Custom levels share rank 3, behind the three built-in ones, and keep the text they were made
    // from, including the empty one.
    EXPECT_EQ(level.kind(), c.kind);
    EXPECT_EQ(level.text(), c.text);
    EXPECT_EQ(level_rank(level), c.rank);
  }
  EXPECT_EQ(Severity::from_text("エラー"), Severity::error());
  EXPECT_EQ(Severity::from_text("警告"), Severity::warning());
  EXPECT_EQ(Severity::from_text("注意"), Severity::note());
  // Both levels have the same kind and rank, so only their text can make them unequal.
  EXPECT_NE(Severity::from_text("要相談"), Severity::from_text("要確認"));
}

// Each message holds the level's letter and its place among the input of that rank. 要相談 and 確認 tie
// at rank 3, so they must stay c1, c2 as entered and not be ordered by their text.
TEST(SeverityTest, SortedByLevelIsStable) {
  const std::vector<Issue> issues = {
      {Severity::from_text("要相談"), Category::kStaffDoubleBooking, "c1"},
      {Severity::note(), Category::kCautionPatient, "n1"},
      {Severity::warning(), Category::kStaffMissing, "w1"},
      {Severity::from_text("確認"), Category::kTreatmentMinutes, "c2"},
      {Severity::error(), Category::kTimeReversed, "e1"},
      {Severity::warning(), Category::kProcedureMissing, "w2"},
      {Severity::error(), Category::kDateDoubtful, "e2"},
  };
  std::vector<std::string> order;
  // The sort hands back pointers, not copies, which is why the findings live in a named vector
  // that outlasts the loop.
  for (const Issue* i : sorted_by_level(issues)) order.push_back(i->message);
  EXPECT_EQ(order, (std::vector<std::string>{"e1", "e2", "w1", "w2", "n1", "c1", "c2"}));
}

TEST(CategoryTest, TableHoldsEveryCategoryOnceWithNameAndPictogram) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < CATEGORIES.size(); ++i) {
    const CategoryRow& row = CATEGORIES[i];
    SCOPED_TRACE(std::string(row.name));
    // The enum value serves as the row index, so a row added or moved without the same change in
    // the enum fails here for the rows that shifted.
    EXPECT_EQ(static_cast<std::size_t>(row.category), i);
    EXPECT_EQ(&category_row(row.category), &row);
    EXPECT_FALSE(row.emoji.empty());
    // Only names must be unique; two categories may share a pictogram.
    EXPECT_TRUE(names.insert(row.name).second) << "name listed twice";
  }
  EXPECT_EQ(category_name(Category::kChairSharing), "チェア相乗り");
  // U+FE0F asks for emoji presentation and is part of the stored text, so leaving it out breaks
  // the comparison.
  EXPECT_EQ(category_emoji(Category::kPatientSameDay), "\U0001F5D1\uFE0F");
  EXPECT_EQ(category_emoji(Category::kCautionPatient), "\u26A0\uFE0F");
}

}  // namespace
}  // namespace sorune
