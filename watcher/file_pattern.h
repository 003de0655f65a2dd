// File-name patterns as the drop folder and the desktop are searched with:
// "*.csv", "*勤務予定表*.pdf".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// Whether `name` matches `pattern`, in which "*" stands for any run of
// characters (none included) and every other character for itself. A name
// beginning with a dot never matches. `ignore_case` folds ASCII letters, as
// Windows does for the patterns of this program (all their letters are
// ASCII).
bool name_matches(std::string_view pattern, std::string_view name, bool ignore_case);

// Full paths of the files directly in `folder` (no sub-folders, no folders)
// whose names match `pattern`, letter case of ASCII letters ignored (an
// export "YOYAKU.PDF" is a PDF on every platform), in the order the file
// system lists them. A folder that cannot be listed gives
// none; this never fails.
std::vector<std::string> list_matching(std::string_view folder, std::string_view pattern);

}  // namespace sorune
