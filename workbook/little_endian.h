// Little-endian integers at a byte offset of a binary buffer, as the zip and
// compound-file containers store them. Callers check the bounds first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sorune {

inline std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::uint32_t le32(std::string_view b, std::size_t at) {
  return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

inline std::uint64_t le64(std::string_view b, std::size_t at) {
  return le32(b, at) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
}

}  // namespace sorune
