#include "platform/wide_text.h"

namespace sorune::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (is_high(u) && i + 1 < text.size() && is_low(text[i + 1])) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (is_high(u) || is_low(u)) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  Utf8Decoder decoder;
  decoder.decode(text, out);
  decoder.finish(out);
  return out;
}

// The decoder follows the well-formed byte sequences of the Unicode standard
// (table 3-7): the lead byte fixes how many continuation bytes follow and the
// range of the first one (E0 A0..BF rules out overlong forms, ED 80..9F the
// surrogates, F0 90..BF and F4 80..8F the values outside U+10000..U+10FFFF).
// A byte that does not fit ends the sequence read so far as one U+FFFD and
// is then read afresh, so a valid character right after damage survives.
void Utf8Decoder::decode(std::string_view bytes, std::u16string& out) {
  for (char ch : bytes) {
    const unsigned b = static_cast<unsigned char>(ch);
    if (needed_ > 0) {
      if (b >= lower_ && b <= upper_) {
        code_ = (code_ << 6) | (b & 0x3F);
        lower_ = 0x80;
        upper_ = 0xBF;
        if (--needed_ == 0) append_utf16(out, code_);
        continue;
      }
      reset();
      append_utf16(out, kReplacement);
      // falls through: `b` starts afresh
    }
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
      needed_ = 1;
      code_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed_ = 2;
      code_ = b & 0x0F;
      if (b == 0xE0) lower_ = 0xA0;
      if (b == 0xED) upper_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed_ = 3;
      code_ = b & 0x07;
      if (b == 0xF0) lower_ = 0x90;
      if (b == 0xF4) upper_ = 0x8F;
    } else {
      append_utf16(out, kReplacement);  // a continuation byte alone, C0, C1, F5..FF
    }
  }
}

void Utf8Decoder::finish(std::u16string& out) {
  if (needed_ == 0) return;
  reset();
  append_utf16(out, kReplacement);
}

void Utf8Decoder::reset() {
  code_ = 0;
  needed_ = 0;
  lower_ = 0x80;
  upper_ = 0xBF;
}

}  // namespace sorune::platform
