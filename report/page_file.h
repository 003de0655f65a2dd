// How a page's text becomes a file: UTF-8 with a byte-order mark and the
// platform's line ends (files::with_platform_line_ends). Page builders
// return text (report/page_frame.h); the callers that write pages go
// through here.
#pragma once

#include <string>
#include <string_view>

namespace sorune {

// Writes `html` to `path` as a page file of this platform, replacing any
// file there; throws FileError when it cannot be written. A page that cannot
// be written whole (a full disk) leaves whatever stood under the name before,
// so nobody opens half a page later.
void write_page(std::string_view path, std::string_view html);

namespace internal {

// The bytes of a page file: the byte-order mark, then `html` with every
// line feed written as the platform's line end.
std::string page_bytes(std::string_view html);

}  // namespace internal

}  // namespace sorune
