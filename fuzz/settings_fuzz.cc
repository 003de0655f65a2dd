// The clinic settings file: load over the defaults, then the texts built
// from the merged values.
#include <cstdio>

#include "fuzz/fuzz_input.h"
#include "settings/sorune_settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // load() reports an unreadable file on standard output; a line per run
  // would only slow the fuzzer down. Its own reports go to standard error.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sorune::fuzz::scratch_file("医院設定.json", data, size);
  sorune::fuzz::expect_clean([&] {
    const sorune::Settings settings = sorune::settings::load(path);
    settings.open_hours_text();
    settings.lunch_window_text();
  });
  return 0;
}
