#include "platform/path_text.h"

namespace fs = std::filesystem;

namespace sorune::files {

fs::path to_path(std::string_view utf8) {
  // char8_t spelling makes the conversion UTF-8 -> native (wide on Windows)
  // regardless of the process's narrow code page.
  std::u8string u8(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
  return fs::path(u8);
}

std::string from_path(const fs::path& p) {
  std::u8string u8 = p.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

std::string join(std::string_view a, std::string_view b) { return from_path(to_path(a) / to_path(b)); }

}  // namespace sorune::files
