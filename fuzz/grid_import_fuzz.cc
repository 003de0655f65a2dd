// The grid-layout reader on rows parsed from CSV text (quoted cells carry
// the line breaks of an appointment's notes): is_grid, grid_records on the
// rows whether or not they look like a grid, and _grid_info on every line of
// every cell.
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "import/csv_parser.h"
#include "import/grid_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorune;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::expect_clean([&] {
    const Rows rows = parse_csv(text, _sniff_delim(text));
    is_grid(rows);
    grid_records(rows);
    for (const Row& row : rows) {
      for (const std::string& cell : row) {
        std::size_t start = 0;
        while (start <= cell.size()) {
          std::size_t end = cell.find('\n', start);
          if (end == std::string::npos) end = cell.size();
          internal::_grid_info(std::string_view(cell).substr(start, end - start));
          start = end + 1;
        }
      }
    }
  });
  return 0;
}
