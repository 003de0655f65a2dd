// UTF-8 and UTF-16 text, both ways: inside the program all text is UTF-8,
// the Windows API takes and gives UTF-16 (arguments, environment, message
// boxes, command lines, the console), and .xls workbooks store UTF-16.
// Portable, so the rules are tested everywhere. Text that cannot be
// converted is never refused: it becomes U+FFFD and the rest stays readable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorune::platform {

// UTF-16 text as UTF-8. A surrogate without its partner (Windows file names
// and environment values may hold one) becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

// UTF-8 text as UTF-16. Each maximal part of an ill-formed sequence (a stray
// continuation byte, a lead byte cut short, an overlong form, an encoded
// surrogate, a value past U+10FFFF) becomes one U+FFFD, as the Unicode
// standard recommends and Windows' own converter does.
std::u16string utf16_from_utf8(std::string_view text);

// The UTF-8 to UTF-16 conversion of a text that arrives in pieces (a
// stream's writes): a sequence cut by a piece's end is completed by the next
// piece, not replaced.
class Utf8Decoder {
 public:
  // Appends the UTF-16 of `bytes` to `out`. An incomplete sequence at the
  // end is held back for the next call.
  void decode(std::string_view bytes, std::u16string& out);

  // Ends the text: a sequence still held back becomes U+FFFD.
  void finish(std::u16string& out);

  // Whether a sequence is held back.
  bool pending() const { return needed_ != 0; }

 private:
  void reset();

  char32_t code_ = 0;
  int needed_ = 0;       // continuation bytes still to come
  unsigned lower_ = 0x80;  // the range of the next continuation byte
  unsigned upper_ = 0xBF;
};

#if defined(_WIN32)
// The same conversions with the wide strings of the Windows API.
std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view wide);
#endif

}  // namespace sorune::platform
