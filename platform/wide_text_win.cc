/*
 * Wraps the portable converters for wchar_t text, copying units one way and viewing them in place
 * the other.
 */
#include "platform/wide_text.h"

namespace sorune::platform {

// The cast in from_wide relies on this.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

std::wstring to_wide(std::string_view utf8) {
  const std::u16string units = utf16_from_utf8(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string from_wide(std::wstring_view wide) {
  return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace sorune::platform
