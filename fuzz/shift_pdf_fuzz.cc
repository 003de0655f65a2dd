// The shift schedule reader on any file.
#include "fuzz/fuzz_input.h"
#include "import/parse_shift.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sorune::fuzz::scratch_file("勤務予定表.pdf", data, size);
  sorune::fuzz::expect_clean([&] { sorune::parse_shift(path); });
  return 0;
}
