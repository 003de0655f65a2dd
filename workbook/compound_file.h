// Streams of a compound file (the container of .xls workbooks), read with
// every chain and size checked, so that a damaged or hostile file gives a
// clear error, never a loop or a read outside the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorune {

// Whether the bytes begin with the compound file signature.
bool is_compound_file(std::string_view file);

// The stream named `name` (ASCII letter case ignored) of the compound file
// held in `file`, or absent when there is no such stream. Throws ReadError
// when the container is damaged: sectors outside the file, looping chains,
// impossible sizes.
std::optional<std::string> compound_stream(std::string_view file, std::string_view name);

}  // namespace sorune
