// The watcher state file: load_state on any file, then a save of no change
// and the file read again, which must give the same keys in the same order
// (a save writes back what it read).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/json.h"
#include "fuzz/fuzz_input.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_state.h"

namespace {

constexpr const char* kStateName = "sorune/.watch_state.json";

std::vector<std::string> keys_of(const sorune::Json& state) {
  std::vector<std::string> keys;
  for (const auto& item : state.items()) keys.push_back(item.key());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The state file lives in the data folder below the home folder.
  setenv("HOME", sorune::fuzz::scratch_dir().c_str(), 1);
  sorune::internal::reset_places();
  if (sorune::places().STATE_FILE != sorune::fuzz::scratch_dir() + "/" + kStateName) {
    std::fprintf(stderr, "the state file is not where the target writes it: %s\n",
                 sorune::places().STATE_FILE.c_str());
    return 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorune;
  const std::string& state_file = places().STATE_FILE;
  fuzz::scratch_file(kStateName, data, size);
  const Json state = load_state();  // never throws: anything escaping is a finding
  if (!state.is_object()) std::abort();
  fuzz::expect_clean([&] {
    update_state(StateChange());
    if (keys_of(load_state()) != keys_of(state)) {
      std::fprintf(stderr, "state keys changed on the way through %s\n", state_file.c_str());
      std::abort();
    }
  });
  return 0;
}
