// Standard base64 (RFC 4648, section 4): the alphabet with "+" and "/",
// "=" padding, no line breaks. Pages embed their pictures with it.
#pragma once

#include <string>
#include <string_view>

namespace sorune::base64 {

// The base64 text of the bytes.
std::string encode(std::string_view bytes);

}  // namespace sorune::base64
