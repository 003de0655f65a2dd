#include "import/csv_parser.h"

#include <string>

#include "common/error.h"
#include "import/export_limits.h"

namespace sorune {
namespace {

// The parser sees the text line by line, each line ending after its LF, and
// gets an end-of-line mark after each one; the states and their moves are
// those of the common CSV readers, so files that other tools read alike
// parse alike here. All characters that steer the parse are ASCII, so the
// UTF-8 text is walked byte by byte.
constexpr int kEndOfLine = -1;

enum class State { StartRecord, StartField, InField, InQuotedField, QuoteInQuotedField, EatCrNl };

class CsvParser {
 public:
  explicit CsvParser(char sep) : sep_(sep) {}

  Rows parse(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t lf = text.find('\n', pos);
      std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
      for (std::size_t i = pos; i < end; ++i) feed(static_cast<unsigned char>(text[i]));
      feed(kEndOfLine);
      if (state_ == State::StartRecord) save_row();
      pos = end;
      ++line_;
    }
    // The text ended inside quotes: the rest of the file is the last field.
    if (state_ == State::InQuotedField) {
      save_field();
      save_row();
    }
    return std::move(rows_);
  }

 private:
  static bool is_break(int c) { return c == '\n' || c == '\r'; }

  void add(int c) {
    // Count characters, not bytes: UTF-8 continuation bytes add nothing.
    if ((c & 0xC0) != 0x80) {
      if (field_chars_ >= CSV_FIELD_LIMIT) {
        throw ReadError("CSV の " + std::to_string(line_) + " 行目で、項目が長すぎます（" +
                        std::to_string(CSV_FIELD_LIMIT) +
                        " 文字を超えています）。引用符 \" の閉じ忘れがないか確かめてください。");
      }
      ++field_chars_;
    }
    field_.push_back(static_cast<char>(c));
  }

  // Rows and fields are counted as they are made, so an oversized file is
  // refused before it is held in memory as rows.
  void save_row() {
    if (rows_.size() >= EXPORT_MAX_ROWS) refuse_too_many_rows();
    rows_.push_back(std::move(fields_));
    fields_.clear();
  }

  void save_field() {
    if (++cells_ > CSV_MAX_CELLS) {
      throw ReadError("CSV の項目が多すぎます（" + std::to_string(CSV_MAX_CELLS) +
                      " 個を超えています）。予約一覧の CSV か、区切り文字が正しいか確かめてください。");
    }
    fields_.push_back(std::move(field_));
    field_.clear();
    field_chars_ = 0;
  }

  void end_field(int c) {
    save_field();
    state_ = c == kEndOfLine ? State::StartRecord : State::EatCrNl;
  }

  void feed(int c) {
    switch (state_) {
      case State::StartRecord:
        if (c == kEndOfLine) break;  // empty line: an empty row
        if (is_break(c)) {
          state_ = State::EatCrNl;
          break;
        }
        state_ = State::StartField;
        [[fallthrough]];
      case State::StartField:
        if (is_break(c) || c == kEndOfLine) {
          end_field(c);
        } else if (c == '"') {
          state_ = State::InQuotedField;
        } else if (c == static_cast<unsigned char>(sep_)) {
          save_field();
        } else {
          add(c);
          state_ = State::InField;
        }
        break;
      case State::InField:
        if (is_break(c) || c == kEndOfLine) {
          end_field(c);
        } else if (c == static_cast<unsigned char>(sep_)) {
          save_field();
          state_ = State::StartField;
        } else {
          add(c);
        }
        break;
      case State::InQuotedField:
        if (c == kEndOfLine) break;
        if (c == '"') {
          state_ = State::QuoteInQuotedField;
        } else {
          add(c);
        }
        break;
      case State::QuoteInQuotedField:
        if (c == '"') {  // "" inside quotes is one quote
          add(c);
          state_ = State::InQuotedField;
        } else if (c == static_cast<unsigned char>(sep_)) {
          save_field();
          state_ = State::StartField;
        } else if (is_break(c) || c == kEndOfLine) {
          end_field(c);
        } else {  // text after the closing quote joins the field
          add(c);
          state_ = State::InField;
        }
        break;
      case State::EatCrNl:
        if (is_break(c)) break;
        if (c == kEndOfLine) {
          state_ = State::StartRecord;
          break;
        }
        throw ReadError("CSV の " + std::to_string(line_) +
                        " 行目に CR だけの改行があります。改行が LF か CR LF のファイルでなければ読み取れません。");
    }
  }

  char sep_;
  Rows rows_;
  Row fields_;
  std::string field_;
  std::size_t field_chars_ = 0;
  std::size_t cells_ = 0;
  std::size_t line_ = 1;
  State state_ = State::StartRecord;
};

}  // namespace

Rows parse_csv(std::string_view text, char sep) {
  if (sep == '"' || sep == '\n' || sep == '\r') {
    throw ValueError(std::string("CSV の区切り文字に使えない文字です: ") + sep);
  }
  return CsvParser(sep).parse(text);
}

char _sniff_delim(std::string_view text) {
  // Lines end at every Unicode line break (LF, CR LF, CR, VT, FF, FS, GS,
  // RS, NEL, LS, PS), as a text is cut into lines elsewhere.
  std::size_t commas = 0, tabs = 0, semicolons = 0;
  int lines = 0;
  auto at = [&](std::size_t i) -> unsigned char {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  for (std::size_t i = 0; i < text.size() && lines < 10; ++i) {
    unsigned char c = at(i);
    switch (c) {
      case ',': ++commas; break;
      case '\t': ++tabs; break;
      case ';': ++semicolons; break;
      case '\r':
        if (at(i + 1) == '\n') ++i;
        ++lines;
        break;
      case '\n': case '\v': case '\f': case 0x1c: case 0x1d: case 0x1e:
        ++lines;
        break;
      case 0xC2:  // U+0085
        if (at(i + 1) == 0x85) {
          ++i;
          ++lines;
        }
        break;
      case 0xE2:  // U+2028, U+2029
        if (at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) {
          i += 2;
          ++lines;
        }
        break;
      default:
        break;
    }
  }
  if (commas >= tabs && commas >= semicolons) return ',';
  if (tabs >= semicolons) return '\t';
  return ';';
}

}  // namespace sorune
