// Unicode text over UTF-8 std::string: the one module that talks to ICU.
// Regular expressions match code points (\d takes full-width digits, \s takes
// U+3000); positions in results are byte offsets into the UTF-8 subject.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorune::text {

// One match: group 0 is the whole match; a group that did not take part is
// absent.
struct Match {
  std::vector<std::optional<std::string>> groups;
  std::vector<std::size_t> begins;  // byte offset of each group (npos when absent)
  std::vector<std::size_t> ends;

  // The text of group i, or "" when the group did not take part.
  const std::string& str(std::size_t i = 0) const;
  std::size_t begin(std::size_t i = 0) const { return begins.at(i); }
  std::size_t end(std::size_t i = 0) const { return ends.at(i); }
  bool has(std::size_t i) const { return i < groups.size() && groups[i].has_value(); }
};

// A compiled pattern. Compile once (for example as a function-local static)
// and reuse; a bad pattern throws ValueError at construction.
class Regex {
 public:
  explicit Regex(std::string_view pattern, bool ignore_case = false);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // First match anywhere at or after byte offset `from`.
  std::optional<Match> search(std::string_view subject, std::size_t from = 0) const;
  // Match that starts at the start of the subject.
  std::optional<Match> match_start(std::string_view subject) const;
  // Match of the whole subject.
  std::optional<Match> full_match(std::string_view subject) const;
  // Every non-overlapping match, left to right.
  std::vector<Match> find_all(std::string_view subject) const;
  // Replaces every match by `replacement` taken literally.
  std::string replace_all(std::string_view subject, std::string_view replacement) const;
  // Splits at every match; empty pieces are kept.
  std::vector<std::string> split(std::string_view subject) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Code points of a UTF-8 text; malformed bytes become U+FFFD.
std::u32string to_u32(std::string_view utf8);
// UTF-8 of code points.
std::string to_utf8(std::u32string_view cps);
std::string to_utf8(char32_t cp);

// Number of code points.
std::size_t length(std::string_view utf8);

// Unicode white space (U+3000 included).
bool is_space(char32_t cp);
// Removes leading and trailing Unicode white space.
std::string trim(std::string_view utf8);
// Removes trailing Unicode white space only.
std::string trim_end(std::string_view utf8);

// Any Unicode decimal digit (full-width included), and its value 0-9
// (-1 when cp is no decimal digit).
bool is_digit(char32_t cp);
int digit_value(char32_t cp);

// Reads a whole decimal number: optional surrounding white space, an
// optional sign, one or more Unicode decimal digits. Absent for anything
// else, and for numbers beyond 18 digits.
std::optional<long long> parse_int(std::string_view utf8);

// Unicode normalisation form NFKC.
std::string nfkc(std::string_view utf8);

// Decodes bytes by an encoding label (cp932, shift_jis, sjis, euc-jp, utf-8,
// utf-8-sig, utf-16, latin-1 and the other ICU names), writing U+FFFD for
// bytes that do not decode. "utf-8-sig" drops a leading byte-order mark
// ("utf-8" keeps it as U+FEFF); "utf-16" honours a mark and without one reads
// little-endian, as Windows writes it.
// An unknown label throws ValueError.
std::string decode(std::string_view bytes, std::string_view label);

// Whether `label` names an encoding that decode() accepts.
bool known_encoding(std::string_view label);

// The text with invalid UTF-8 sequences replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace sorune::text
