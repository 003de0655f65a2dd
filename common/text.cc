/*
 * Runs ICU over UTF-8 strings, so callers see plain std::string and byte offsets. Matching goes
 * through run(): search, match_start and full_match pick its mode, find_all repeats search, and
 * replace_all and split work from the list find_all returns. The code point helpers step through
 * the bytes with ICU's U8 macros; trim serves parse_int and the label lookup as well. decode turns
 * a label into an ICU converter, converts to UTF-16 and writes that out as UTF-8.
 */
#include "common/text.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

#include "common/error.h"

namespace sorune::text {

namespace {

// Match::str() returns a reference, so the empty answer needs an object that outlives the call.
const std::string kEmpty;

struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// The UText reads the bytes of `s` in place, so they must outlive it. Its native index is the
// UTF-8 byte offset, which is why match positions need no conversion.
UTextPtr open_utf8(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  UText* t = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  if (U_FAILURE(status)) throw ValueError(std::string("UTF-8 テキストを開けません: ") + u_errorName(status));
  return UTextPtr(t);
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, hence the cast: the bytes of non-ASCII text may be
  // negative as char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// An index past the last group also gives the empty text, whereas begin() and end() throw for it.
const std::string& Match::str(std::size_t i) const {
  if (i < groups.size() && groups[i]) return *groups[i];
  return kEmpty;
}

// Keeps the ICU types out of the header.
struct Regex::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, bool ignore_case) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError perr{};
  auto p = open_utf8(pattern);
  impl_->pattern.reset(icu::RegexPattern::compile(p.get(), ignore_case ? UREGEX_CASE_INSENSITIVE : 0, perr, status));
  if (U_FAILURE(status)) {
    throw ValueError("正規表現が正しくありません: " + std::string(pattern) + " (" + u_errorName(status) + ")");
  }
}

// The destructor and the moves are defined here because unique_ptr can delete Impl only where the
// type is complete. A moved-from Regex holds no pattern and must not be matched with until it is
// assigned again.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

namespace {

// Runs one kind of match over a UTF-8 subject. `mode` 0 = find from offset,
// 1 = looking at (anchored start), 2 = whole match.
std::optional<Match> run(const icu::RegexPattern& pattern, std::string_view subject, std::size_t from, int mode) {
  UErrorCode status = U_ZERO_ERROR;
  auto ut = open_utf8(subject);
  // The match state lives in this matcher, made anew for each call, so the const methods leave the
  // compiled pattern unchanged.
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(status));
  if (U_FAILURE(status)) throw ValueError(std::string("正規表現を実行できません: ") + u_errorName(status));
  m->reset(ut.get());
  bool found = false;
  if (mode == 0) {
    // The search starts at `from`, but the subject is still the whole text: "^" does not match at
    // `from` merely because the search began there, and a look-behind can see what comes before
    // it.
    found = m->find(static_cast<int64_t>(from), status);
  } else if (mode == 1) {
    found = m->lookingAt(status);
  } else {
    found = m->matches(status);
  }
  if (U_FAILURE(status) || !found) return std::nullopt;
  Match out;
  int n = m->groupCount();
  // groupCount() leaves out group 0, so the loop runs up to and including n.
  for (int g = 0; g <= n; ++g) {
    int64_t b = m->start64(g, status);
    int64_t e = m->end64(g, status);
    // ICU gives -1 for a group that took no part. The three vectors still get an entry, so one
    // index fits them all.
    if (b < 0) {
      out.groups.emplace_back(std::nullopt);
      out.begins.push_back(std::string::npos);
      out.ends.push_back(std::string::npos);
    } else {
      out.groups.emplace_back(std::string(subject.substr(b, e - b)));
      out.begins.push_back(static_cast<std::size_t>(b));
      out.ends.push_back(static_cast<std::size_t>(e));
    }
  }
  return out;
}

// At the end of the text this returns size + 1, one past the last offset find_all accepts;
// returning size would make it find the same empty match for ever.
std::size_t next_cp(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size() + 1;
  int32_t idx = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s.data(), idx, static_cast<int32_t>(s.size()), c);
  (void)c;
  return static_cast<std::size_t>(idx);
}

}  // namespace

std::optional<Match> Regex::search(std::string_view subject, std::size_t from) const {
  // An offset equal to the size is allowed, since an empty match can still be found at the end.
  if (from > subject.size()) return std::nullopt;
  return run(*impl_->pattern, subject, from, 0);
}

std::optional<Match> Regex::match_start(std::string_view subject) const {
  return run(*impl_->pattern, subject, 0, 1);
}

std::optional<Match> Regex::full_match(std::string_view subject) const {
  return run(*impl_->pattern, subject, 0, 2);
}

// For "a*" over "ab" the matches are "a" at 0, then empty ones at 1 and 2; the next position is 3,
// past the size of 2, and the walk stops.
std::vector<Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> out;
  std::size_t pos = 0;
  while (pos <= subject.size()) {
    auto m = search(subject, pos);
    if (!m) break;
    // An empty match moves on by one code point so the walk always ends.
    pos = m->end() == m->begin() ? next_cp(subject, m->end()) : m->end();
    // The move comes after the new position is worked out, because begin() and end() read the
    // vectors it takes away.
    out.push_back(std::move(*m));
  }
  return out;
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  std::string out;
  std::size_t last = 0;
  // Copies the gap before each match, then the replacement. "a*" replaced by "-" in "ab" gives
  // "--b-": the empty matches at 1 and 2 are replaced too.
  for (const Match& m : find_all(subject)) {
    out.append(subject.substr(last, m.begin() - last));
    out.append(replacement);
    last = m.end();
  }
  out.append(subject.substr(std::min(last, subject.size())));
  return out;
}

std::vector<std::string> Regex::split(std::string_view subject) const {
  std::vector<std::string> out;
  std::size_t last = 0;
  for (const Match& m : find_all(subject)) {
    // An empty match makes no cut. Splitting "a,,b" at "," gives "a", "" and "b", and an empty
    // subject gives one empty piece.
    if (m.end() == m.begin()) continue;
    out.emplace_back(subject.substr(last, m.begin() - last));
    last = m.end();
  }
  out.emplace_back(subject.substr(std::min(last, subject.size())));
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string to_utf8(char32_t cp) {
  char buf[4];
  int32_t i = 0;
  UBool err = false;
  U8_APPEND(buf, i, 4, static_cast<UChar32>(cp), err);
  // Surrogates and values above U+10FFFF have no UTF-8 form and become U+FFFD.
  if (err) return "\xEF\xBF\xBD";
  return std::string(buf, i);
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) out += to_utf8(c);
  return out;
}

// An ill-formed sequence counts as one, as in to_u32, so the result equals the size of that
// function's output.
std::size_t length(std::string_view s) {
  std::size_t count = 0;
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    ++count;
  }
  return count;
}

bool is_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }

namespace {

// Walks back from the end but not past `b`, so trim() of a text that is all white space gets an
// empty range, not a reversed one. Ill-formed bytes are not space and stop the walk.
std::size_t end_without_space(std::string_view s, std::size_t b) {
  std::size_t e = s.size();
  while (e > b) {
    int32_t i = static_cast<int32_t>(e);
    UChar32 c;
    U8_PREV(s.data(), 0, i, c);
    if (c < 0 || !is_space(static_cast<char32_t>(c))) break;
    e = static_cast<std::size_t>(i);
  }
  return e;
}

}  // namespace

std::string trim_end(std::string_view s) { return std::string(s.substr(0, end_without_space(s, 0))); }

std::string trim(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size()) {
    int32_t i = static_cast<int32_t>(b);
    UChar32 c;
    U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
    if (c < 0 || !is_space(static_cast<char32_t>(c))) break;
    b = static_cast<std::size_t>(i);
  }
  std::size_t e = end_without_space(s, b);
  return std::string(s.substr(b, e - b));
}

bool is_digit(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER; }

int digit_value(char32_t cp) { return is_digit(cp) ? u_charDigitValue(static_cast<UChar32>(cp)) : -1; }

std::optional<long long> parse_int(std::string_view s) {
  std::u32string cps = to_u32(trim(s));
  std::size_t i = 0;
  bool negative = false;
  if (i < cps.size() && (cps[i] == U'+' || cps[i] == U'-')) {
    negative = cps[i] == U'-';
    ++i;
  }
  // A sign with nothing after it is refused. Eighteen digits reach at most 999999999999999999,
  // which fits a long long, so the sum below cannot overflow; leading zeros count towards the 18.
  if (i == cps.size() || cps.size() - i > 18) return std::nullopt;
  long long value = 0;
  for (; i < cps.size(); ++i) {
    int d = digit_value(cps[i]);
    if (d < 0) return std::nullopt;
    // For "-12" the value goes 1, then 1 * 10 + 2 = 12, and the sign is applied at the end.
    value = value * 10 + d;
  }
  return negative ? -value : value;
}

std::string nfkc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance; it must not be deleted.
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) throw ValueError(std::string("NFKC を使えません: ") + u_errorName(status));
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  icu::UnicodeString out = n->normalize(in, status);
  if (U_FAILURE(status)) throw ValueError(std::string("NFKC 正規化に失敗しました: ") + u_errorName(status));
  std::string r;
  out.toUTF8String(r);
  return r;
}

namespace {

// Writes U+FFFD for every byte sequence the converter cannot map (ICU's own
// default for cp932 would be U+001A).
void to_u_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                  UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  // ICU calls in with the error already set in *err. Clearing it lets the conversion go on after
  // the replacement is written.
  static const UChar kRep[] = {0xFFFD};
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, kRep, 1, 0, err);
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Maps the labels people write for exports onto ICU converter names; the
// BOM handling of "utf-8-sig" and little-endian "utf-16" is ours.
std::string icu_label(std::string_view label) {
  std::string l = lower_ascii(trim(label));
  if (l == "utf-8-sig" || l == "utf_8_sig" || l == "utf8-sig") return "utf-8";
  if (l == "utf_8") return "utf-8";
  if (l == "sjis" || l == "shift-jis" || l == "shift_jis" || l == "s-jis" || l == "mskanji") return "cp932";
  if (l == "euc_jp" || l == "eucjp") return "euc-jp";
  if (l == "latin1" || l == "latin_1" || l == "l1") return "iso-8859-1";
  if (l == "utf_16") return "utf-16";
  // Other names go to ICU as they are, trimmed and in lower case, and ICU decides whether it knows
  // them.
  return l;
}

// Returns nullptr for a blank or unknown label. The caller owns the converter; both callers hold
// it in a unique_ptr that closes it.
UConverter* open_converter(std::string_view label) {
  std::string name = icu_label(label);
  if (name.empty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  return c;
}

}  // namespace

// Opens the converter just as decode() does, so the two agree on which labels exist.
bool known_encoding(std::string_view label) {
  std::unique_ptr<UConverter, ConverterCloser> c(open_converter(label));
  return c != nullptr;
}

std::string decode(std::string_view bytes, std::string_view label) {
  std::string name = icu_label(label);
  std::unique_ptr<UConverter, ConverterCloser> conv(open_converter(label));
  if (!conv) throw ValueError("文字コード「" + std::string(label) + "」は扱えません");

  // icu_label() has already turned "utf-8-sig" into "utf-8", so the original label is needed to
  // tell whether a mark should be dropped.
  std::string l = lower_ascii(trim(label));
  bool sig = l == "utf-8-sig" || l == "utf_8_sig" || l == "utf8-sig";
  bool utf16 = name == "utf-16";
  if (sig && bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (utf16) {
    // ICU reads a mark-less "utf-16" big-endian; Windows writes little-endian.
    bool be_bom = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    bool le_bom = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const char* pick = be_bom ? "utf-16be" : "utf-16le";
    // With the byte order named outright, the converter would pass the mark on as U+FEFF, so it is
    // removed here. The bytes FF FE 42 30 are read as little-endian and give U+3042.
    if (be_bom || le_bom) bytes.remove_prefix(2);
    UErrorCode status = U_ZERO_ERROR;
    conv.reset(ucnv_open(pick, &status));
    if (U_FAILURE(status)) throw ValueError("UTF-16 を開けません");
  }
  UErrorCode status = U_ZERO_ERROR;
  // Must follow the UTF-16 switch above, which replaces the converter and would lose the callback.
  ucnv_setToUCallBack(conv.get(), to_u_replacement, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) throw ValueError(std::string("文字コードの設定に失敗しました: ") + u_errorName(status));

  icu::UnicodeString us;
  const char* src = bytes.data();
  const char* end = bytes.data() + bytes.size();
  UChar buf[8192];
  while (true) {
    UChar* target = buf;
    // ICU does nothing when handed a failed status, so the overflow of the last round has to be
    // cleared first.
    status = U_ZERO_ERROR;
    ucnv_toUnicode(conv.get(), &target, buf + 8192, &src, end, nullptr, true, &status);
    // Appended before the status is looked at: on overflow the buffer holds converted text, and
    // `src` has moved on to where the next round continues.
    us.append(buf, static_cast<int32_t>(target - buf));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) throw ValueError(std::string("文字コードの変換に失敗しました: ") + u_errorName(status));
    break;
  }
  std::string out;
  us.toUTF8String(out);
  return out;
}

// Well-formed sequences are copied byte for byte. The bytes "A", FF, "B" become "A", U+FFFD, "B",
// which grows the text from 3 bytes to 5.
std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(bytes.size());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes.data(), i, n, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data() + start, i - start);
    }
  }
  return out;
}

}  // namespace sorune::text
