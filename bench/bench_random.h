// A small seeded generator for the benchmarks' made-up appointment books:
// the same seed gives the same book on every machine and every run, which
// std::mt19937 with the standard distributions does not promise.
#pragma once

#include <cstdint>

namespace sorune::bench {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint32_t next() {
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(s_ >> 33);
  }
  // A whole number in [lo, hi].
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
  bool chance(int percent) { return range(1, 100) <= percent; }

 private:
  std::uint64_t s_;
};

}  // namespace sorune::bench
