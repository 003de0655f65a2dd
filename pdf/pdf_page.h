// The pages of a PDF file as the readers see them: positioned glyphs, drawn
// lines, the page text and the ruling edges tables are found from. This is
// the only module that talks to MuPDF; everything it hands out is plain data.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// One glyph drawn on a page. All positions are PDF points; vertical ones are
// measured down from the top edge of the page (the crop box, rotation
// applied).
struct PdfGlyph {
  // The Unicode text the glyph maps to: normally one character; several for
  // a ligature ("fi"); empty when the file gives no mapping for the glyph.
  std::string text;
  double x0 = 0;      // left edge: the glyph's origin
  double x1 = 0;      // right edge: origin + advance, cut back to the next
                      // glyph's x0 when it overruns it on the same line
  double top = 0;     // box top: bottom - font size
  double bottom = 0;  // box bottom: baseline + the font's descent
  // Written along a level line (slanted text too); false for rotated text,
  // which reads in columns.
  bool upright = true;
  // The glyph's number in its font, -1 when unknown: all there is to name a
  // glyph without text in a message.
  int glyph_id = -1;
};

// A straight line drawn on the page: a stroked path of one straight piece
// (any direction), or a thin rectangle drawn as a rule, given by its centre
// line. A horizontal segment has top == bottom.
struct PdfSegment {
  double x0 = 0, x1 = 0, top = 0, bottom = 0;
};

// A horizontal or vertical straight piece of any painted path: stroked
// lines, every side of a rectangle (filled or stroked), the straight pieces
// of curves. The table finder builds its ruling lines from these.
struct PdfEdge {
  bool horizontal = true;  // then top == bottom; otherwise x0 == x1
  double x0 = 0, x1 = 0, top = 0, bottom = 0;
};

// One page, read completely; no tie to the file remains.
struct PdfPage {
  double width = 0;
  double height = 0;
  std::vector<PdfGlyph> glyphs;      // in drawing order
  std::vector<PdfSegment> segments;  // in drawing order
  std::vector<PdfEdge> edges;        // in drawing order

  // The page text in reading order: lines top to bottom, characters left
  // to right, lines joined by "\n" (glyphs whose tops lie within 3 pt of
  // each other, chained, share a line; rotated text reads in columns). No
  // spaces are made up: only the blanks the file draws appear. Glyphs
  // without text are left out.
  std::string text() const;
};

// The reading-order text of any set of glyphs, by the rule of
// PdfPage::text(). The table finder uses it for the text of a cell.
std::string reading_order_text(std::vector<const PdfGlyph*> glyphs);

// Glyphs, edges and segments that the pages of one document may give in
// all (the appointment list of a busy year stays far below): reading stops
// at the page that passes this.
inline constexpr std::size_t PDF_MAX_DOCUMENT_ITEMS = 3000000;
// Pages a document may have.
inline constexpr int PDF_MAX_PAGES = 10000;

// An open PDF file. The file's bytes are read at open and the file is closed
// again at once; the parsed document is released by the destructor.
// Failures throw ReadError with a message in Japanese (FileError when the
// file cannot be read at all).
class PdfDocument {
 public:
  // Opens the PDF at a UTF-8 path. Fails for an empty, damaged or
  // non-PDF file, for a file that needs a password, for one without pages
  // (which is how a truncated file often looks) and for one of more than
  // PDF_MAX_PAGES pages.
  static PdfDocument open(std::string_view path);

  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  ~PdfDocument();

  // Number of pages, at least 1.
  int page_count() const;

  // Page `index` (0 .. page_count() - 1), read afresh on each call. A page
  // MuPDF cannot load, or one with an absurd number of drawn pieces, throws
  // ReadError, as does the page with which the pages read so far from this
  // document pass PDF_MAX_DOCUMENT_ITEMS.
  PdfPage page(int index) const;

 private:
  struct Impl;
  explicit PdfDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Every page of the PDF at `path`, in order; the file is released before
// returning, on success and on failure alike.
std::vector<PdfPage> read_pdf_pages(std::string_view path);

}  // namespace sorune
