/*
 * Converts between the marked plain text of a workbook's entries and a zip archive. Packing cuts
 * the text with split_parts, whose bodies are views into the caller's text, and hands each part to
 * libzip; a part libzip turns down is left out and the rest are still packed. Unpacking writes the
 * same marks and line ends that split_parts cuts at.
 */
#include "fuzz/xlsx_parts.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace sorune::fuzz {

namespace {

struct Part {
  std::string name;
  std::string_view body;
};

// Each part runs from the line after its mark to the line end before the
// next mark (or to the end of the text).
std::vector<Part> split_parts(std::string_view parts) {
  std::vector<Part> out;
  const std::string separator = "\n" + std::string(PARTS_MARK);
  std::size_t at = 0;
  while (parts.substr(at, PARTS_MARK.size()) == PARTS_MARK) {
    const std::size_t name_start = at + PARTS_MARK.size();
    std::size_t name_end = parts.find('\n', name_start);
    if (name_end == std::string_view::npos) name_end = parts.size();
    // With no line end after the name, name_end + 1 would lie past the text and substr would
    // throw: "=== a" has size 5, so 6 is held to 5.
    const std::size_t body_start = std::min(name_end + 1, parts.size());
    std::size_t body_end = parts.find(separator, body_start);
    // Skips the line end to land on the mark: in "=== a\nX\n=== b" body_end is 7 and next is 8.
    std::size_t next = body_end == std::string_view::npos ? parts.size() : body_end + 1;
    if (body_end == std::string_view::npos) body_end = parts.size();
    // A mark right after the name line leaves the part empty.
    if (body_start > body_end) body_end = body_start;
    out.push_back({std::string(parts.substr(name_start, name_end - name_start)),
                   parts.substr(body_start, body_end - body_start)});
    if (next >= parts.size()) break;
    at = next;
  }
  return out;
}

}  // namespace

bool is_parts_form(std::string_view bytes) { return bytes.substr(0, PARTS_MARK.size()) == PARTS_MARK; }

bool pack_parts(std::string_view parts, const std::string& path) {
  std::remove(path.c_str());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const Part& part : split_parts(parts)) {
    // The final 0 leaves the buffer with the caller. libzip reads it during zip_close, after the
    // temporary vector is gone, so body must point into `parts`.
    zip_source_t* source = zip_source_buffer(archive, part.body.data(), part.body.size(), 0);
    if (!source) continue;
    const zip_int64_t index =
        zip_file_add(archive, part.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only on success.
      zip_source_free(source);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // A failed zip_close leaves the archive open, so it still has to be discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return true;
}

std::string unpack_parts(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error("not a zip archive: " + path);
  std::string out;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive, index, 0);
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!name || !file) {
      zip_discard(archive);
      throw std::runtime_error("unreadable entry in " + path);
    }
    // Added even after an empty entry, so "=== a\n\n=== b\n" splits back into two empty parts.
    if (!out.empty()) out += '\n';
    out += PARTS_MARK;
    out += name;
    out += '\n';
    char buffer[8192];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    zip_fclose(file);
  }
  zip_discard(archive);
  return out;
}

}  // namespace sorune::fuzz
