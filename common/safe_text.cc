#include "common/safe_text.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

namespace sorune::safe_text {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string byte_escape(unsigned char b) { return std::string("\\x") + kHex[b >> 4] + kHex[b & 0xF]; }

std::string code_escape(char32_t cp) {
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
  return out;
}

// Characters that change how the text around them is laid out on a screen:
// the C1 controls, the line and paragraph separators (which a viewer or an
// editor may take for a line end, so a name could forge a log line), and the
// bidirectional controls (a file name could otherwise show reversed).
bool is_layout_control(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || is_bidi_control(cp);
}

// The text as units that each count as one code point or, for an escape,
// as its own length; a unit is never split when the text is cut.
struct Unit {
  std::string text;
  std::size_t points;
};

// Stops once the units exceed `limit` code points (limit 0: never), since
// the rest would be cut anyway; a huge text costs no more than a short one.
std::vector<Unit> units_of(std::string_view bytes, bool keep_line_feed, std::size_t limit) {
  std::vector<Unit> units;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0, points = 0;
  while (i < n && (limit == 0 || points <= limit)) {
    const std::size_t start = i;
    UChar32 c;
    U8_NEXT(data, i, n, c);
    if (c < 0) {
      for (std::size_t k = start; k < i; ++k) units.push_back({byte_escape(data[k]), 4});
    } else if (keep_line_feed && (c == '\n' || (c == '\r' && i < n && data[i] == '\n'))) {
      if (c == '\r') ++i;  // a Windows line end is one line feed
      units.push_back({"\n", 1});
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      units.push_back({byte_escape(static_cast<unsigned char>(c)), 4});
    } else if (is_layout_control(static_cast<char32_t>(c))) {
      units.push_back({code_escape(static_cast<char32_t>(c)), 6});
    } else {
      units.push_back({std::string(bytes.substr(start, i - start)), 1});
    }
    points += units.back().points;
  }
  return units;
}

std::string joined(const std::vector<Unit>& units, std::size_t limit) {
  std::size_t total = 0;
  for (const Unit& u : units) total += u.points;
  const bool cut = limit > 0 && total > limit;
  // Room for the cut mark, which counts as one code point.
  const std::size_t room = cut ? limit - 1 : total;
  std::string out;
  std::size_t used = 0;
  for (const Unit& u : units) {
    if (used + u.points > room) break;
    out += u.text;
    used += u.points;
  }
  if (cut) out += CUT_MARK;
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(data, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

bool is_bidi_control(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

std::string escape_bidi_controls(std::string_view bytes) {
  // Every bidirectional control starts with one of these two bytes in UTF-8.
  if (bytes.find_first_of("\xD8\xE2") == std::string_view::npos) return std::string(bytes);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    UChar32 c;
    U8_NEXT(data, i, n, c);
    if (c >= 0 && is_bidi_control(static_cast<char32_t>(c))) {
      out += code_escape(static_cast<char32_t>(c));
    } else {
      out.append(bytes, start, i - start);
    }
  }
  return out;
}

std::string quote(std::string_view bytes, std::size_t limit) { return joined(units_of(bytes, false, limit), limit); }

std::string clean(std::string_view bytes, std::size_t limit) { return joined(units_of(bytes, true, limit), limit); }

}  // namespace sorune::safe_text
