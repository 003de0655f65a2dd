// The .xlsx reader on any file, or on workbook parts packed into a fresh zip
// per run (see xlsx_parts.h) so that the fuzzer reaches the XML readers.
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "fuzz/xlsx_parts.h"
#include "workbook/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorune;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string path;
  if (fuzz::is_parts_form(bytes)) {
    path = fuzz::scratch_dir() + "/parts.xlsx";
    if (!fuzz::pack_parts(bytes, path)) return 0;
  } else {
    path = fuzz::scratch_file("book.xlsx", bytes);
  }
  fuzz::expect_clean([&] { xlsx_rows(path); });
  return 0;
}
