// The parts form of an .xlsx workbook: its zip entries written out one after
// another as plain text, each after a line "=== {entry name}". The fuzzer
// mutates the XML of the parts directly; packing them into a zip (stored,
// with correct checksums) happens per run, so mutations are not wasted on
// checksums and deflate streams.
#pragma once

#include <string>
#include <string_view>

namespace sorune::fuzz {

inline constexpr std::string_view PARTS_MARK = "=== ";

// Whether `bytes` is in the parts form (begins with PARTS_MARK).
bool is_parts_form(std::string_view bytes);

// Writes the parts as a zip archive at `path`, entries stored uncompressed
// in the order given (a later entry of the same name replaces an earlier
// one). Without any entry no file is left at `path`. Returns false when
// libzip refuses the archive.
bool pack_parts(std::string_view parts, const std::string& path);

// The parts form of the zip archive at `path`, entries in archive order.
// Throws std::runtime_error when the archive cannot be read.
std::string unpack_parts(const std::string& path);

}  // namespace sorune::fuzz
