// Files and paths. Paths are UTF-8 text inside the program and become
// std::filesystem::path only here, at the file-system boundary (on Windows
// that is the wide-character form, since folder names hold Japanese text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorune::files {

// UTF-8 text -> file-system path, and back.
std::filesystem::path to_path(std::string_view utf8);
std::string from_path(const std::filesystem::path& p);

// Joins path pieces with the platform separator.
std::string join(std::string_view a, std::string_view b);
// Last component of a path text ("a/b/c.pdf" -> "c.pdf").
std::string file_name(std::string_view path);
// Extension with its dot, lower-cased ASCII (".PDF" -> ".pdf"); "" when none.
std::string extension_lower(std::string_view path);

bool exists(std::string_view path);
bool is_dir(std::string_view path);

// Whole file as bytes; throws FileError naming the path when it cannot be
// read. Refuses files larger than max_bytes with a FileError.
std::string read_all(std::string_view path, std::uintmax_t max_bytes = 512ull << 20);

// Writes bytes to the file, replacing it; throws FileError on failure.
void write_all(std::string_view path, std::string_view bytes);

}  // namespace sorune::files
