// Paths as UTF-8 text. Inside the program every path is UTF-8; it becomes a
// std::filesystem::path only through these, at the file-system boundary (on
// Windows that is the wide-character form, since folder names hold Japanese
// text such as "sorune_取込").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorune::files {

// UTF-8 text -> file-system path, and back.
std::filesystem::path to_path(std::string_view utf8);
std::string from_path(const std::filesystem::path& p);

// Joins path pieces with the platform separator.
std::string join(std::string_view a, std::string_view b);

}  // namespace sorune::files
