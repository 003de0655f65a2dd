#include "pdf/table_finder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/error.h"
#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "tests/fixtures/corpus.h"
#include "tests/fixtures/pdf_writer.h"

namespace sorune {
namespace {

using fixtures::PdfWriter;

PdfEdge hline(double x0, double x1, double y) { return {true, x0, x1, y, y}; }
PdfEdge vline(double x, double top, double bottom) { return {false, x, x, top, bottom}; }

// Every line of a grid with column boundaries xs and row boundaries ys.
std::vector<PdfEdge> grid(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<PdfEdge> edges;
  for (double y : ys) edges.push_back(hline(xs.front(), xs.back(), y));
  for (double x : xs) edges.push_back(vline(x, ys.front(), ys.back()));
  return edges;
}

// A 5 x 10 pt glyph with its top-left corner at (x, top).
PdfGlyph glyph(const std::string& text, double x, double top) { return {text, x, x + 5, top, top + 10, true}; }

PdfTableCell cell(const char* text) { return std::string(text); }
const PdfTableCell kAbsent = std::nullopt;

TEST(TableFinderTest, GridGivesRowsColumnsAndCellTexts) {
  const auto edges = grid({0, 50, 100, 150}, {0, 20, 50});
  const std::vector<PdfGlyph> glyphs = {
      glyph("B", 10, 5), glyph("A", 4, 5),         // one line, drawn out of order
      glyph("9", 55, 22), glyph("～", 60, 22),     // two lines in one cell
      glyph("1", 55, 35), glyph("8", 60, 35),
      glyph("X", 200, 5),                          // outside every cell
  };
  const std::vector<PdfTable> expected = {{
      {cell("AB"), cell(""), cell("")},
      {cell(""), cell("9～\n18"), cell("")},
  }};
  EXPECT_EQ(find_tables(edges, glyphs), expected);
}

TEST(TableFinderTest, PositionsCoveredByMergedCellsAreAbsent) {
  // Columns 0-50-100-150, rows 0-20-40-60. The first two header cells are
  // one; in the last column rows two and three are one.
  std::vector<PdfEdge> edges = {hline(0, 150, 0), hline(0, 150, 20), hline(0, 100, 40), hline(0, 150, 60),
                                vline(0, 0, 60),  vline(50, 20, 60),  vline(100, 0, 60),  vline(150, 0, 60)};
  const std::vector<PdfGlyph> glyphs = {glyph("H", 40, 5), glyph("V", 120, 35)};
  const std::vector<PdfTable> expected = {{
      {cell("H"), kAbsent, cell("")},
      {cell(""), cell(""), cell("V")},
      {cell(""), cell(""), kAbsent},
  }};
  EXPECT_EQ(find_tables(edges, glyphs), expected);
}

TEST(TableFinderTest, TablesComeByTopThenLeft) {
  std::vector<PdfEdge> edges;
  auto add = [&](std::vector<PdfEdge> more) { edges.insert(edges.end(), more.begin(), more.end()); };
  add(grid({300, 350, 400}, {300, 320}));  // lowest
  add(grid({0, 50, 100}, {100, 120}));     // left, lower top
  add(grid({200, 250, 300}, {50, 70}));    // right, higher top
  add(grid({400, 450, 500}, {100, 120}));  // right, same top as the left one
  const std::vector<PdfGlyph> glyphs = {glyph("1", 210, 55), glyph("2", 10, 105), glyph("3", 410, 105),
                                        glyph("4", 310, 305)};
  const std::vector<PdfTable> tables = find_tables(edges, glyphs);
  ASSERT_EQ(tables.size(), 4u);
  for (std::size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(tables[i][0][0], std::to_string(i + 1));
}

TEST(TableFinderTest, UnevenAndBrokenLinesStillMakeTheGrid) {
  const std::vector<PdfTable> clean = find_tables(grid({0, 50, 100}, {0, 20, 40}), {});
  ASSERT_EQ(clean.size(), 1u);
  struct Case {
    const char* name;
    std::vector<PdfEdge> edges;
    std::size_t tables;
  };
  const std::vector<Case> cases = {
      {"lines off by up to 3 pt snap together",
       {hline(0, 100, 0), hline(0, 100, 21.5), hline(0, 100, 40), vline(0, 0, 40), vline(49, 0, 20),
        vline(51.5, 20, 40), vline(100, 0, 40)},
       1},
      {"pieces 3 pt apart join",
       {hline(0, 30, 0), hline(33, 100, 0), hline(0, 100, 20), hline(0, 100, 40), vline(0, 0, 18),
        vline(0, 21, 40), vline(50, 0, 40), vline(100, 0, 40)},
       1},
      {"lines stopping 3 pt short still meet",
       {hline(3, 97, 0), hline(3, 97, 20), hline(3, 97, 40), vline(0, 3, 37), vline(50, 3, 37),
        vline(100, 3, 37)},
       1},
      {"a gap of 4 pt breaks the line",
       {hline(0, 30, 0), hline(34, 100, 0), hline(0, 100, 20), vline(0, 0, 20), vline(50, 0, 20),
        vline(100, 0, 20)},
       0},
      {"a lone cell is no table", {hline(0, 50, 0), hline(0, 50, 20), vline(0, 0, 20), vline(50, 0, 20)}, 0},
      {"short strokes are no lines",
       {hline(0, 2.5, 0), hline(0, 2.5, 20), vline(0, 0, 20), vline(2.5, 0, 20), vline(1, 0, 20)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PdfTable> tables = find_tables(c.edges, {});
    ASSERT_EQ(tables.size(), c.tables);
    if (c.tables == 1) {
      EXPECT_EQ(tables, clean);  // same shape, all cells empty
    }
  }
}

TEST(TableFinderTest, GlyphBelongsToTheCellHoldingItsCentre) {
  // Centres on a boundary go to the cell right of or below it.
  const auto edges = grid({0, 50, 100}, {0, 20, 40});
  const std::vector<PdfGlyph> glyphs = {{"a", 47.5, 52.5, 5, 15, true}, {"b", 10, 15, 15, 25, true}};
  const std::vector<PdfTable> expected = {{{cell(""), cell("a")}, {cell("b"), cell("")}}};
  EXPECT_EQ(find_tables(edges, glyphs), expected);
}

TEST(TableFinderTest, TooManyLinesFailInsteadOfTakingMinutes) {
  std::vector<PdfEdge> many_lines, many_crossings;
  for (int i = 0; i <= 10000; ++i) {
    many_lines.push_back(vline(4.0 * i, 0, 10));
    many_lines.push_back(hline(0, 10, 4.0 * i));
  }
  for (int i = 0; i < 500; ++i) {
    many_crossings.push_back(vline(4.0 * i, 0, 2000));
    many_crossings.push_back(hline(0, 2000, 4.0 * i));
  }
  EXPECT_THROW(find_tables(many_lines, {}), ReadError);
  EXPECT_THROW(find_tables(many_crossings, {}), ReadError);
}

// A shift-schedule-like page: a month heading, a table ruled with stroked
// lines and a merged header cell, and below it a table whose rules are thin
// filled bars.
TEST(TableFinderTest, TablesOfAGeneratedPdf) {
  PdfWriter writer;
  writer.text_top(40, 30, "2026年7月 勤務予定表", 12);
  // Table 1: columns 40-80-140-220-300, rows 60-80-110-130.
  for (double y : {60.0, 80.0, 110.0, 130.0}) writer.line(40, y, 300, y);
  for (double x : {40.0, 80.0, 220.0, 300.0}) writer.line(x, 60, x, 130);
  writer.line(140, 80, 140, 130);  // the first header cells over columns 2-3 are one
  writer.text_top(45, 64, "日", 10);
  writer.text_top(85, 64, "院長", 10);
  writer.text_top(225, 64, "DH．佐藤", 10);
  writer.text_top(45, 84, "１", 10);
  writer.text_top(145, 84, "9:00～", 10);
  writer.text_top(145, 96, "18:00", 10);  // second line of the cell
  writer.text_top(225, 84, "休", 10);
  writer.text_top(45, 114, "2", 10);
  writer.text_top(225, 114, "9:30〜17:00", 10);
  // Table 2: rules as 0.5 pt filled bars, columns 40-100-160, rows 200-220-240.
  for (double y : {200.0, 220.0, 240.0}) writer.rect(40, y - 0.25, 120, 0.5, true);
  for (double x : {40.0, 100.0, 160.0}) writer.rect(x - 0.25, 200, 0.5, 40, true);
  writer.text_top(45, 204, "A", 10);
  writer.text_top(105, 224, "B", 10);
  const std::string path = files::join(SORUNE_BINARY_DIR, "table_finder_test.pdf");
  writer.save(path);

  const std::vector<PdfPage> pages = read_pdf_pages(path);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<PdfTable> expected = {
      {
          {cell("日"), cell("院長"), kAbsent, cell("DH．佐藤")},
          {cell("１"), cell(""), cell("9:00～\n18:00"), cell("休")},
          {cell("2"), cell(""), cell(""), cell("9:30〜17:00")},
      },
      {
          {cell("A"), cell("")},
          {cell(""), cell("B")},
      },
  };
  EXPECT_EQ(find_tables(pages[0].edges, pages[0].glyphs), expected);
  EXPECT_EQ(pages[0].text().substr(0, std::string("2026年7月 勤務予定表").size()), "2026年7月 勤務予定表");
}

// ---- The corpus of real PDFs ---------------------------------------------

std::string corpus_dir() { return test_util::corpus_dir("pdf"); }

std::string without_blanks(const std::string& s) {
  std::u32string kept;
  for (char32_t cp : text::to_u32(s))
    if (!text::is_space(cp)) kept += cp;
  return text::to_utf8(kept);
}

// The tables in the corpus's JSON form, cell texts without white space
// (word spacing is not part of the comparison).
Json comparable(const std::vector<PdfTable>& tables) {
  Json out = Json::array();
  for (const PdfTable& table : tables) {
    Json t = Json::array();
    for (const PdfTableRow& row : table) {
      Json r = Json::array();
      for (const PdfTableCell& c : row) r.push_back(c ? Json(without_blanks(*c)) : Json(nullptr));
      t.push_back(r);
    }
    out.push_back(t);
  }
  return out;
}

Json comparable(const Json& tables) {
  Json out = Json::array();
  for (const Json& table : tables) {
    Json t = Json::array();
    for (const Json& row : table) {
      Json r = Json::array();
      for (const Json& c : row) r.push_back(c.is_null() ? c : Json(without_blanks(c.get<std::string>())));
      t.push_back(r);
    }
    out.push_back(t);
  }
  return out;
}

// Every NAME.pdf beside a NAME.tables.json: the tables a well-tested finder
// reports, page by page, must be ours too (count, shape, absent cells, and
// the cell texts up to white space); a file the reference could not read
// must fail with ReadError here.
TEST(PdfCorpusTest, TablesAgreeWithTheReference) {
  if (!files::is_dir(corpus_dir())) GTEST_SKIP() << test_util::corpus_missing("pdf");
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(files::to_path(corpus_dir()))) {
    const std::string json_path = files::from_path(entry.path());
    const std::string suffix = ".tables.json";
    if (json_path.size() < suffix.size() || json_path.compare(json_path.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string pdf_path = json_path.substr(0, json_path.size() - suffix.size()) + ".pdf";
    SCOPED_TRACE(files::file_name(pdf_path));
    const Json reference = json::parse(files::read_all(json_path));
    ++compared;
    if (reference.contains("error")) {
      EXPECT_THROW(read_pdf_pages(pdf_path), ReadError);
      continue;
    }
    const std::vector<PdfPage> pages = read_pdf_pages(pdf_path);
    std::map<int, Json> expected;  // pages the reference lists; others have no tables
    for (const Json& page : reference["pages"]) expected[page["page"].get<int>()] = page["tables"];
    ASSERT_LE(expected.empty() ? 0 : expected.rbegin()->first, static_cast<int>(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const int number = static_cast<int>(i) + 1;
      const Json want = expected.count(number) ? comparable(expected[number]) : Json::array();
      const Json got = comparable(find_tables(pages[i].edges, pages[i].glyphs));
      ASSERT_EQ(got.size(), want.size()) << "number of tables";
      for (std::size_t t = 0; t < want.size(); ++t) {
        ASSERT_EQ(got[t].size(), want[t].size()) << "rows of table " << t;
        for (std::size_t r = 0; r < want[t].size(); ++r) {
          EXPECT_EQ(got[t][r], want[t][r]) << "table " << t << ", row " << r;
          if (got[t][r] != want[t][r]) break;
        }
      }
    }
  }
  EXPECT_GE(compared, 10);
}

TEST(PdfCorpusTest, EmptyLockedAndBlankFilesGiveClearAnswers) {
  if (!files::is_dir(corpus_dir())) GTEST_SKIP() << test_util::corpus_missing("pdf");
  const std::vector<std::pair<std::string, std::string>> failing = {{"empty.pdf", "空"},
                                                                    {"password-example.pdf", "パスワード"}};
  for (const auto& [name, message_part] : failing) {
    SCOPED_TRACE(name);
    try {
      read_pdf_pages(corpus_dir() + "/" + name);
      ADD_FAILURE() << "read without error";
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find(message_part), std::string::npos) << e.what();
    }
  }
  // A page without any content: read, and empty.
  const std::vector<PdfPage> pages = read_pdf_pages(corpus_dir() + "/issue-297-example.pdf");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].text(), "");
  EXPECT_TRUE(find_tables(pages[0].edges, pages[0].glyphs).empty());
}

}  // namespace
}  // namespace sorune
