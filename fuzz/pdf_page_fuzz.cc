// One page of any PDF through the page layer and everything that works on a
// single page: the page text, the table finder, the appointment-list bands
// and the shift schedule's tables. Only the first page is read, so a run
// stays short even for a file of many pages.
#include "fuzz/fuzz_input.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "pdf/pdf_page.h"
#include "pdf/table_finder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorune;
  const std::string path = fuzz::scratch_file("page.pdf", data, size);
  fuzz::expect_clean([&] {
    const PdfPage page = PdfDocument::open(path).page(0);
    internal::_month_of(page.text());
    ShiftSchedule schedule;
    for (const PdfTable& table : find_tables(page.edges, page.glyphs)) internal::_add_table(table, schedule);
    clean(internal::_page_rows(page, 1));
  });
  return 0;
}
