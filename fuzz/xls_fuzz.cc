// The .xls reader (compound file, BIFF records, cell texts) on any file.
#include "fuzz/fuzz_input.h"
#include "workbook/xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sorune::fuzz::scratch_file("book.xls", data, size);
  sorune::fuzz::expect_clean([&] { sorune::xls_rows(path); });
  return 0;
}
