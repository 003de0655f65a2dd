// The zip container of an .xlsx/.xlsm workbook, read through libzip with
// limits, so that a damaged or hostile file (a zip bomb, a central directory
// of millions of entries) ends in a clear ReadError instead of exhausting
// memory or time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct zip;

namespace sorune {

// Limits on what one workbook may hold.
inline constexpr std::uint64_t ZIP_MAX_ENTRIES = 10000;
inline constexpr std::uint64_t ZIP_MAX_ENTRY_BYTES = 200ull << 20;  // one part, inflated
inline constexpr std::uint64_t ZIP_MAX_TOTAL_BYTES = 300ull << 20;  // all parts read, inflated
// Inflated/compressed ratio allowed for a part larger than ZIP_RATIO_FLOOR.
inline constexpr std::uint64_t ZIP_MAX_RATIO = 100;
inline constexpr std::uint64_t ZIP_RATIO_FLOOR = 4ull << 20;

class ZipArchive {
 public:
  // Opens the archive held in `bytes` (the whole file). Throws ReadError
  // when it is no zip archive or declares more than ZIP_MAX_ENTRIES entries.
  explicit ZipArchive(std::string bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Whether the archive holds an entry of this name (ASCII letter case is
  // ignored when no entry has the exact name, as part names are
  // case-insensitive).
  bool has(std::string_view name) const;

  // Streams the inflated bytes of the entry to `sink`, chunk by chunk.
  // Throws ReadError when the entry is missing, encrypted, declared larger
  // than the limits, compressed beyond the allowed ratio, longer than its
  // declared size, or damaged. Exceptions from `sink` pass through.
  void read(std::string_view name, const std::function<void(std::string_view)>& sink);

 private:
  std::int64_t locate(std::string_view name) const;

  std::string bytes_;  // libzip reads from this buffer; it must outlive zip_
  ::zip* zip_ = nullptr;
  std::uint64_t total_read_ = 0;
};

}  // namespace sorune
