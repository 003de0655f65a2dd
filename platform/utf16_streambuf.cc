/*
 * Feeds each write through the kept decoder and gives the sink the resulting UTF-16 within the
 * same call.
 */
#include "platform/utf16_streambuf.h"

namespace sorune::platform {

Utf16StreamBuf::int_type Utf16StreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return pass_on(std::string_view(&byte, 1)) ? c : traits_type::eof();
}

std::streamsize Utf16StreamBuf::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  return pass_on(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

bool Utf16StreamBuf::pass_on(std::string_view bytes) {
  units_.clear();
  decoder_.decode(bytes, units_);
  // No units means the bytes only began a character: the write succeeds without calling the sink.
  return units_.empty() || sink_(units_);
}

}  // namespace sorune::platform
