#include "pdf/pdf_page.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/files.h"
#include "common/text.h"
#include "tests/fixtures/pdf_writer.h"

namespace sorune {
namespace {

using fixtures::PdfWriter;

std::string temp_path(const std::string& name) {
  return files::join(SORUNE_BINARY_DIR, "pdf_page_test_" + name);
}

std::vector<PdfPage> read_back(const PdfWriter& writer, const std::string& name) {
  const std::string path = temp_path(name + ".pdf");
  writer.save(path);
  return read_pdf_pages(path);
}

bool same_segment(const PdfSegment& a, const PdfSegment& b) {
  const double eps = 0.01;
  return std::abs(a.x0 - b.x0) < eps && std::abs(a.x1 - b.x1) < eps && std::abs(a.top - b.top) < eps &&
         std::abs(a.bottom - b.bottom) < eps;
}

TEST(PdfPageTest, GlyphsReadBackWithTheirTextAndBoxes) {
  // Full-width digits, the ideographic space and both wave dashes must come
  // back as the very characters drawn, each at its own place.
  const std::string line = "予約一覧　１２３ 9:00～18:00 9:00〜18:00 Dr.山田";
  struct Case {
    double x, baseline, size;
  };
  const std::vector<Case> cases = {{50, 100, 10.5}, {72.5, 300.25, 7}, {20, 500, 16}};
  PdfWriter writer;
  for (const Case& c : cases) writer.text(c.x, c.baseline, line, c.size);
  const std::vector<PdfPage> pages = read_back(writer, "glyphs");
  ASSERT_EQ(pages.size(), 1u);

  const std::u32string chars = text::to_u32(line);
  const double descent = PdfWriter::descent();
  ASSERT_EQ(pages[0].glyphs.size(), chars.size() * cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const PdfGlyph& g = pages[0].glyphs[k * chars.size() + i];
      SCOPED_TRACE("case " + std::to_string(k) + ", glyph " + std::to_string(i));
      EXPECT_EQ(g.text, text::to_utf8(chars[i]));
      const std::string before = text::to_utf8(chars.substr(0, i));
      const std::string through = text::to_utf8(chars.substr(0, i + 1));
      // A PDF gives glyph widths and position adjustments in thousandths of
      // an em: positions come back that close to the drawn ones.
      const double tolerance = 0.002 * c.size;
      EXPECT_NEAR(g.x0, c.x + PdfWriter::text_width(before, c.size), tolerance);
      EXPECT_NEAR(g.x1, c.x + PdfWriter::text_width(through, c.size), tolerance);
      // One em high, hanging the font's descent below the baseline.
      EXPECT_NEAR(g.bottom, c.baseline + descent * c.size, 0.01);
      EXPECT_NEAR(g.top, c.baseline - (1 - descent) * c.size, 0.01);
      EXPECT_TRUE(g.upright);
    }
  }
}

TEST(PdfPageTest, TextPlacedByItsTopReadsBackAtThatTop) {
  PdfWriter writer;
  writer.text_top(40, 200, "勤務予定表", 12);
  writer.text_top(40, 230.5, "9:00", 9);
  const PdfPage page = read_back(writer, "top")[0];
  ASSERT_EQ(page.glyphs.size(), 9u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(page.glyphs[i].top, 200, 0.01);
    EXPECT_NEAR(page.glyphs[i].bottom, 212, 0.01);
  }
  for (std::size_t i = 5; i < 9; ++i) EXPECT_NEAR(page.glyphs[i].top, 230.5, 0.01);
}

TEST(PdfPageTest, GlyphRunningIntoTheNextOneOnItsLineIsCutBack) {
  PdfWriter writer;
  const double w = PdfWriter::text_width("A", 10.5);
  writer.text(50, 100, "A", 10.5);
  writer.text(52, 100, "B", 10.5);  // starts inside A: A ends where B starts
  writer.text(30, 100, "C", 10.5);  // to the left: B keeps its width
  writer.text(31, 120, "D", 10.5);  // another line: C keeps its width
  const PdfPage page = read_back(writer, "overrun")[0];
  ASSERT_EQ(page.glyphs.size(), 4u);
  EXPECT_NEAR(page.glyphs[0].x1, 52, 0.01);
  EXPECT_NEAR(page.glyphs[1].x1, 52 + w, 0.01);
  EXPECT_NEAR(page.glyphs[2].x1, 30 + w, 0.01);
  EXPECT_NEAR(page.glyphs[3].x1, 31 + w, 0.01);
}

TEST(PdfPageTest, SegmentsAreDrawnLinesAndThinRectangles) {
  PdfWriter writer;
  writer.line(40, 130, 300, 130);               // horizontal rule
  writer.line(60.5, 150, 60.5, 400, 1);         // vertical rule
  writer.line(300, 50, 280, 90);                // slanted line: its box
  writer.rect(40, 140, 260, 0.4, true);         // rule drawn as a filled bar
  writer.rect(100, 200, 0.5, 80, true);         // vertical bar
  writer.rect(40, 500, 100, 20, true);          // a filled block: no line
  writer.rect(200, 500, 100, 30);               // a stroked box: no line
  writer.rect(350, 500, 1, 1, true);            // a dot: no line
  const PdfPage page = read_back(writer, "segments")[0];
  const std::vector<PdfSegment> expected = {{40, 300, 130, 130},   {60.5, 60.5, 150, 400},
                                            {280, 300, 50, 90},    {40, 300, 140.2, 140.2},
                                            {100.25, 100.25, 200, 280}};
  ASSERT_EQ(page.segments.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(same_segment(page.segments[i], expected[i])) << "segment " << i;

  // Every side of every rectangle is an edge for the table finder; the
  // slanted line is none.
  int horizontal = 0, vertical = 0;
  for (const PdfEdge& e : page.edges) (e.horizontal ? horizontal : vertical)++;
  EXPECT_EQ(horizontal, 1 + 2 * 5);
  EXPECT_EQ(vertical, 1 + 2 * 5);
}

TEST(PdfPageTest, TextComesInReadingOrderWithOnlyTheBlanksDrawn) {
  PdfWriter writer;
  writer.text_top(40, 100, "いろは", 10.5);      // second line, drawn first
  for (int i = 9; i >= 0; --i)                      // first line, one glyph at a
    writer.text_top(40 + 6 * i, 80, std::to_string(i), 10.5);  // time, right to left
  writer.text_top(40, 120, "左", 10.5);
  writer.text_top(200, 120.5, "右", 10.5);          // far off: no space made up
  writer.text_top(40, 140, "a b　c", 10.5);        // drawn blanks stay
  const PdfPage page = read_back(writer, "order")[0];
  EXPECT_EQ(page.text(), "0123456789\nいろは\n左右\na b　c");
}

TEST(PdfPageTest, PagesComeInOrderWithTheirSizes) {
  PdfWriter writer;
  writer.add_page(595, 842);
  writer.text(50, 50, "一", 10);
  writer.add_page(842, 595);
  writer.text(50, 50, "二", 10);
  writer.add_page(300, 200.5);
  const std::string path = temp_path("pages.pdf");
  writer.save(path);

  PdfDocument doc = PdfDocument::open(path);
  ASSERT_EQ(doc.page_count(), 3);
  EXPECT_EQ(doc.page(0).text(), "一");
  EXPECT_EQ(doc.page(1).text(), "二");
  EXPECT_EQ(doc.page(2).text(), "");
  EXPECT_NEAR(doc.page(1).width, 842, 0.01);
  EXPECT_NEAR(doc.page(1).height, 595, 0.01);
  EXPECT_NEAR(doc.page(2).height, 200.5, 0.01);
  EXPECT_THROW(doc.page(3), std::out_of_range);
  EXPECT_EQ(read_pdf_pages(path).size(), 3u);
}

TEST(PdfPageTest, UnreadableFilesFailWithAClearMessage) {
  PdfWriter writer;
  writer.text(50, 100, "予約一覧", 10.5);
  writer.line(40, 130, 300, 130);
  const std::string pdf = writer.bytes();
  struct Case {
    const char* name;
    std::string bytes;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"empty", "", "空"},
      {"text", "患者No,氏名\r\n1,山田\r\n", "PDF"},
      {"header only", "%PDF-1.4\n", "PDF"},
      {"first half", pdf.substr(0, pdf.size() / 2), "PDF"},
      {"all but the end", pdf.substr(0, pdf.size() - 40), "途中で切れて"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_path("bad.pdf");
    files::write_all(path, c.bytes);
    try {
      read_pdf_pages(path);
      ADD_FAILURE() << "read without error";
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(PdfDocument::open(temp_path("missing.pdf")), FileError);
}

}  // namespace
}  // namespace sorune
