/*
 * Builds a zip archive in memory in a single pass over the entries. Each entry is compressed and
 * appended to the output behind its local header, while its central directory record collects in a
 * second string. That directory and the end record follow once the last entry is written.
 */
#include "bench/zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace sorune::bench {

namespace {

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 goes out as the bytes 50 4b 03 04.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Raw deflate (no zlib header), as a zip entry holds it.
std::string deflate_raw(const std::string& data) {
  z_stream z{};
  // The negative window bits make zlib leave out its header and trailer.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Sized to the worst case for this stream, so one Z_FINISH call can complete; the resize below
  // trims the unused tail.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Freed before the result is checked, so the throw leaks no zlib state.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

std::string deflated_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, directory;
  for (const auto& [name, content] : entries) {
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    const std::string packed = deflate_raw(content);
    // Taken before the local header is appended, because the directory must point at that header;
    // the first entry gets 0.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // The fields a local header and its central directory entry share.
    auto common = [&](std::string& s) {
      put16(s, 20);  // version needed
      put16(s, 0);   // flags
      put16(s, 8);   // deflate
      put16(s, 0);   // time
      // Day 1 plus month 1 shifted left by 5 gives 0x21, with year 0 counting from 1980.
      put16(s, 0x21);  // date: 1980-01-01
      put32(s, crc);
      put32(s, static_cast<std::uint32_t>(packed.size()));
      put32(s, static_cast<std::uint32_t>(content.size()));
      put16(s, static_cast<unsigned>(name.size()));
      put16(s, 0);  // extra
    };
    put32(out, 0x04034b50);
    common(out);
    out += name + packed;

    put32(directory, 0x02014b50);
    put16(directory, 20);  // version made by
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += name;
  }
  const std::uint32_t dir_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in total; equal in a single-disk archive.
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, static_cast<unsigned>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, dir_offset);
  put16(out, 0);
  return out;
}

}  // namespace sorune::bench
