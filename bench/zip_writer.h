// Zip archives with deflated entries, as spreadsheet programs write them, so
// that a benchmark's generated workbook is as small on disk as a real one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sorune::bench {

// A zip archive of the entries (name, content) in order, each deflated,
// with correct sizes and CRC-32s. Throws std::runtime_error when zlib fails.
std::string deflated_zip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace sorune::bench
