/*
 * Decides whether a cell's number is a plain number, a date or an elapsed time, either from a
 * built-in id or from a format code. The code is handled in two steps: a scan drops everything
 * that is not a bare letter, then the letters left are searched for date codes.
 */
#include "workbook/number_format.h"

#include <cctype>
#include <string>

namespace sorune {

FormatKind builtin_format_kind(int id) {
  // Tested first because 46 also lies in the range 45-47 below.
  if (id == 46) return FormatKind::Duration;
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
    return FormatKind::DateTime;
  }
  return FormatKind::Number;
}

FormatKind format_code_kind(std::string_view code) {
  bool elapsed = false;
  std::string kept;  // the letters that remain, lower-cased
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == ';') break;  // only the first section counts
    if (c == '"') {
      std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // escaped, padding or fill character
    } else if (c == '[') {
      std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      std::string_view inner = code.substr(i + 1, close - i - 1);
      // True for one repeated character: [hh] marks elapsed time, while [Red] and [$-411] are
      // skipped.
      if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string_view::npos) {
        char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
        if (unit == 'h' || unit == 'm' || unit == 's') elapsed = true;
      }
      i = close;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      kept += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Scientific notation's E+ / E- is no era code.
      if ((c == 'e' || c == 'E') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
        kept.back() = ' ';
      }
    } else {
      kept += ' ';
    }
  }
  // Elapsed time wins over date letters: [h]:mm still holds mm outside the brackets.
  if (elapsed) return FormatKind::Duration;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // "General" holds g and e but is the plain number format.
    if (kept.compare(i, 7, "general") == 0) {
      // With the loop's own step this passes all seven letters, so the g and e are not taken for
      // era codes.
      i += 6;
    } else if (std::string_view("ymdhsge").find(kept[i]) != std::string_view::npos) {
      return FormatKind::DateTime;
    }
  }
  return FormatKind::Number;
}

}  // namespace sorune
