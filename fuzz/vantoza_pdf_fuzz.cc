// The appointment-list PDF reader on any file: parse_pdf, then clean.
#include "fuzz/fuzz_input.h"
#include "import/parse_vantoza.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sorune::fuzz::scratch_file("list.pdf", data, size);
  sorune::fuzz::expect_clean([&] { sorune::clean(sorune::parse_pdf(path)); });
  return 0;
}
