#include "watcher/file_pattern.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

char fold(char c, bool ignore_case) {
  return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool name_matches(std::string_view pattern, std::string_view name, bool ignore_case) {
  if (!name.empty() && name.front() == '.') return false;
  // Byte-wise is safe for UTF-8: a literal character can only match at the
  // start of the same character, never inside another one.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && fold(pattern[p], ignore_case) == fold(name[n], ignore_case)) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Let the last star take one more character and try again from there.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> list_matching(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(files::to_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = files::from_path(it->path().filename());
    if (!name_matches(pattern, name, true)) continue;
    // Only files: a folder named like a list is not one, and a pipe or a
    // device would block the reader that opens it.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    out.push_back(files::join(folder, name));
  }
  return out;
}

}  // namespace sorune
