// The page readers on made-up page geometry, without MuPDF: glyphs, line
// segments and ruling edges decoded from the input, then the page text, the
// table finder, the appointment-list bands and the shift schedule's tables.
// Runs are far faster than through a PDF file, so the geometry gets many
// more of them.
//
// Input: a sequence of items, each an opcode byte and its fields; positions
// are 16-bit little-endian tenths of a point, so that edges meet exactly.
//   opcode % 3 == 0: glyph   (text index, x0, width, top, height, upright)
//   opcode % 3 == 1: segment (x0, x1, top, bottom)
//   opcode % 3 == 2: edge    (horizontal?, x0/x, length, top/y, length)
#include <array>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "pdf/pdf_page.h"
#include "pdf/table_finder.h"

namespace {

// Glyph texts: what the readers look for (digits, time-range and date
// marks, half-width katakana of the counseling chairs, role prefixes), and
// what they must cope with (a ligature, an unmapped glyph, blanks).
constexpr std::array<std::string_view, 48> kTexts = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", "～", "〜", "/", "年", "月",
    "日", "令", "和", ".", " ", "\u3000", "ｶ", "ｳ", "ﾝ", "ｾ", "ﾘ", "ｸ", "ﾞ", "ア", "山", "田",
    "院", "長", "D", "r", "H", "T", "C", "．", "fi", "", "\xEF\xBF\xBD", "(", "歳", "-", "１", "\n"};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  double position() {
    const unsigned low = byte();
    return static_cast<double>(low | (static_cast<unsigned>(byte()) << 8)) / 10.0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

sorune::PdfPage page_of(Input& in) {
  sorune::PdfPage page;
  page.width = 842;
  page.height = 842;
  while (!in.done()) {
    const int op = in.byte() % 3;
    if (op == 0) {
      sorune::PdfGlyph g;
      g.text = kTexts[in.byte() % kTexts.size()];
      g.x0 = in.position();
      g.x1 = g.x0 + in.position() / 10;
      g.top = in.position();
      g.bottom = g.top + in.position() / 10;
      g.upright = in.byte() % 8 != 0;
      page.glyphs.push_back(g);
    } else if (op == 1) {
      sorune::PdfSegment s;
      s.x0 = in.position();
      s.x1 = in.position();
      s.top = in.position();
      s.bottom = in.position();
      page.segments.push_back(s);
    } else {
      sorune::PdfEdge e;
      e.horizontal = in.byte() % 2 == 0;
      e.x0 = in.position();
      e.x1 = e.horizontal ? e.x0 + in.position() : e.x0;
      e.top = in.position();
      e.bottom = e.horizontal ? e.top : e.top + in.position();
      page.edges.push_back(e);
    }
  }
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorune;
  Input in(data, size);
  const PdfPage page = page_of(in);
  fuzz::expect_clean([&] {
    internal::_month_of(page.text());
    ShiftSchedule schedule;
    for (const PdfTable& table : find_tables(page.edges, page.glyphs)) internal::_add_table(table, schedule);
  });
  fuzz::expect_clean([&] { clean(internal::_page_rows(page, 1)); });
  return 0;
}
