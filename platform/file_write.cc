/*
 * Derives the parent folder from the path's text; the platform's flush_folder does the rest.
 */
#include "platform/file_write.h"

#include <filesystem>

#include "platform/path_text.h"

namespace sorune::platform {

void flush_folder_of(const std::string& path) {
  const std::filesystem::path parent = files::to_path(path).parent_path();
  // A bare "a.txt" has an empty parent, so "." is passed.
  flush_folder(parent.empty() ? std::string(".") : files::from_path(parent));
}

}  // namespace sorune::platform
