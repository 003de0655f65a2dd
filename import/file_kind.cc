/*
 * Classifies a path by matching its lower-cased extension whole against FILE_KINDS.
 */
#include "import/file_kind.h"

#include "common/files.h"

namespace sorune {

std::optional<FileKind> file_kind(std::string_view path) {
  const std::string ext = files::extension_lower(path);
  for (const FileKindEntry& entry : FILE_KINDS) {
    if (entry.extension == ext) return entry.kind;
  }
  return std::nullopt;
}

// A kind added to FileKind counts as a spreadsheet unless excluded here.
bool is_spreadsheet(FileKind kind) { return kind != FileKind::pdf; }

}  // namespace sorune
