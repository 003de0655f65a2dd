// The page shown instead of a result when a file could not be read or
// checked: what to do first, reassurance, and the failure text folded away.
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// `filename` is the failed file's name as shown to the user; `detail` the
// failure trace (no folded block when empty); `inbox` the folder the file
// was moved to (no path box when empty), or, when `moved` is false, where
// the file stays because it could not be moved. Only builds text: the
// caller writes it.
std::string render_error_html(std::string_view filename, std::string_view detail = "", std::string_view inbox = "",
                              bool moved = true);

}  // namespace sorune
