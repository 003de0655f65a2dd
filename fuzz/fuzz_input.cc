/*
 * Writes fuzz input to files in a temporary folder for code that reads from a path. The first
 * scratch_dir() call makes the folder and registers its removal at exit; failing to make the
 * folder or write a file aborts the run.
 */
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sorune::fuzz {

namespace {

void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir(), ignored);
}

std::string make_scratch() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the X characters in place, so the string then holds the real path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/sorune-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("sorune fuzz: cannot make a scratch folder");
    std::abort();
  }
  return pattern;
}

}  // namespace

const std::string& scratch_dir() {
  // Never destroyed: the removal at exit runs after static destructors may
  // have run.
  static const std::string* dir = [] {
    auto* made = new std::string(make_scratch());
    // Registered once the folder exists; an abort skips it and leaves the folder behind.
    std::atexit(remove_scratch);
    return made;
  }();
  return *dir;
}

std::string scratch_file(std::string_view name, std::string_view bytes) {
  std::string path = scratch_dir() + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches late write errors.
  out.close();
  if (!out) {
    std::fprintf(stderr, "sorune fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

std::string scratch_file(std::string_view name, const std::uint8_t* data, std::size_t size) {
  return scratch_file(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace sorune::fuzz
