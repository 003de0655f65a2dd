// What every fuzz target shares: a scratch folder for the readers that take
// a path, and the line between a clean failure and a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

namespace sorune::fuzz {

// This process's scratch folder, made on first use under $TMPDIR (or /tmp)
// and removed when the process ends normally. Each process of a -fork or
// -jobs run has its own.
const std::string& scratch_dir();

// Writes the input to `name` in the scratch folder, replacing the file of
// the previous run, and returns its path. A failure to write aborts: the
// target could not test anything.
std::string scratch_file(std::string_view name, const std::uint8_t* data, std::size_t size);
std::string scratch_file(std::string_view name, std::string_view bytes);

// Runs `read`. The program's own failures (Error and its kinds) are how a
// reader turns down a bad input, so they end the run cleanly; any other
// exception leaves the target, std::terminate aborts, and libFuzzer keeps
// the input as a crash.
template <class Read>
void expect_clean(Read&& read) {
  try {
    read();
  } catch (const Error&) {
  }
}

}  // namespace sorune::fuzz
