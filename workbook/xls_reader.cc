/*
 * Reads the first worksheet of an Excel 5.0 to 2003 workbook into rows of text. xls_rows takes the
 * workbook stream out of the compound file, read_globals makes a first pass that fills a Book with
 * strings, formats and the sheet's offset, and Sheet then makes a second pass over that sheet's
 * records and lays the texts out. The globals must come first, because cells refer to strings and
 * formats by index. Records are views into the stream, which has to stay alive until the sheet is
 * read. Damage and exceeded limits end in a ReadError, without partial rows.
 */
#include "workbook/xls_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/error.h"
#include "workbook/little_endian.h"
#include "common/files.h"
#include "common/text.h"
#include "platform/wide_text.h"
#include "workbook/cell_text.h"
#include "workbook/compound_file.h"
#include "workbook/number_format.h"

namespace sorune {
namespace {

// Record identifiers of the BIFF5/BIFF8 workbook stream.
enum : std::uint16_t {
  kFormula = 0x0006, kEof = 0x000A, kFormat5 = 0x001E, kDateMode = 0x0022, kFilePass = 0x002F,
  kContinue = 0x003C, kCodePage = 0x0042, kBoundSheet = 0x0085, kMulRk = 0x00BD, kRString = 0x00D6,
  kXf = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD, kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205,
  kString = 0x0207, kRk = 0x027E, kFormat = 0x041E, kBof = 0x0809,
};
constexpr std::uint16_t kGlobalsBof = 0x0005;
constexpr std::uint16_t kWorksheetBof = 0x0010;

const std::string kPassword =
    "このブックはパスワードで保護されているため読み取れません。パスワードを外して保存し直してください。";

const std::string kTooOld =
    "この Excel ブック（.xls）は古い形式（Excel 4.0 以前）のため読み取れません。Excel 97-2003 形式で保存し直してください。";

[[noreturn]] void damaged(const std::string& what) {
  throw ReadError("Excel ブック（.xls）が壊れているため読み取れません（" + what + "）。");
}

// Copies the bits instead of casting a pointer, since the value may lie at any alignment in the
// buffer.
double le_double(std::string_view b, std::size_t at) {
  std::uint64_t bits = le64(b, at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The body is a view into the stream and is valid only as long as the stream is.
struct Record {
  std::uint16_t id = 0;
  std::string_view body;
};

// The records of the stream from a position on; a last record cut short
// ends them.
class Records {
 public:
  Records(std::string_view stream, std::size_t at) : s_(stream), at_(at) {}
  std::optional<Record> next() {
    // A record is a two-byte id, a two-byte length and the body, so a body of 14 bytes moves the
    // position by 18. A start beyond the end of the stream also gives nothing here, which the
    // sheet reader reports as a missing start.
    if (at_ + 4 > s_.size()) return std::nullopt;
    std::size_t len = le16(s_, at_ + 2);
    if (at_ + 4 + len > s_.size()) return std::nullopt;
    Record r{le16(s_, at_), s_.substr(at_ + 4, len)};
    at_ += 4 + len;
    return r;
  }
  // Reads with a copy, so the position of this object does not move.
  std::optional<Record> peek() const { return Records(s_, at_).next(); }
  // The bodies of the CONTINUE records that follow.
  std::vector<std::string_view> continues() {
    // Consumes only CONTINUE records; the first record of another kind stays for the next call of
    // next().
    std::vector<std::string_view> out;
    for (auto r = peek(); r && r->id == kContinue; r = peek()) out.push_back(next()->body);
    return out;
  }

 private:
  std::string_view s_;
  std::size_t at_;
};

// The bytes of a record and of its CONTINUE records as one sequence. BIFF8
// text that runs over a record boundary starts the next record with a fresh
// option byte saying whether its characters take one byte or two.
class Pieces {
 public:
  Pieces(std::string_view first, std::vector<std::string_view> rest) : parts_{first} {
    // The pieces stay separate because chars() has to notice each boundary.
    parts_.insert(parts_.end(), rest.begin(), rest.end());
  }
  bool at_end() {
    // Steps over used-up and empty pieces first, so that an empty last piece does not count as
    // more data.
    settle();
    return part_ >= parts_.size();
  }
  unsigned u8() {
    settle();
    if (part_ >= parts_.size()) damaged("文字列が途中で切れています");
    return static_cast<unsigned char>(parts_[part_][pos_++]);
  }
  unsigned u16() { return u8() | u8() << 8; }
  std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
  // Crosses record boundaries without expecting an option byte, since only characters get a fresh
  // one. The count is 64 bits wide because the two blocks it covers can together exceed 32 bits.
  void skip(std::uint64_t n) {
    while (n > 0) {
      settle();
      if (part_ >= parts_.size()) damaged("文字列が途中で切れています");
      std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - pos_));
      pos_ += step;
      n -= step;
    }
  }
  // `count` characters of a BIFF8 string whose option byte said `wide`.
  std::u16string chars(std::size_t count, bool wide) {
    std::u16string out;
    while (out.size() < count) {
      if (pos_ >= parts_[part_].size()) {
        if (++part_ >= parts_.size()) damaged("文字列が途中で切れています");
        pos_ = 0;
        wide = (u8() & 0x01) != 0;
        continue;
      }
      std::string_view p = parts_[part_];
      if (wide) {
        // A two-byte character has to lie whole within one record; half of one counts as damage.
        if (pos_ + 2 > p.size()) damaged("文字列が途中で切れています");
        out += static_cast<char16_t>(le16(p, pos_));
        pos_ += 2;
      } else {
        out += static_cast<char16_t>(static_cast<unsigned char>(p[pos_++]));
      }
    }
    return out;
  }

 private:
  void settle() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
      ++part_;
      pos_ = 0;
    }
  }
  std::vector<std::string_view> parts_;
  std::size_t part_ = 0;
  std::size_t pos_ = 0;
};

// A BIFF8 unicode string: length, option byte, then the optional counts of
// formatting runs and phonetic data, the characters, and those two blocks.
std::string biff8_string(Pieces& in, bool long_length = true) {
  std::size_t count = long_length ? in.u16() : in.u8();
  unsigned flags = in.u8();
  unsigned runs = (flags & 0x08) ? in.u16() : 0;
  std::uint32_t ext = (flags & 0x04) ? in.u32() : 0;
  std::string out = platform::utf8_from_utf16(in.chars(count, (flags & 0x01) != 0));
  // Each formatting run takes 4 bytes: 3 runs and 20 phonetic bytes skip 32. This leaves the
  // reader at the start of the next string, which the shared string loop depends on.
  in.skip(4ull * runs + ext);
  return out;
}

// Code pages of Excel 5.0/95 text -> encoding labels.
std::string encoding_of(unsigned code_page) {
  std::string label;
  switch (code_page) {
    case 367: label = "us-ascii"; break;
    case 932: label = "cp932"; break;
    case 936: label = "gbk"; break;
    case 949: label = "windows-949"; break;
    case 950: label = "windows-950"; break;
    case 10000: case 32768: label = "macintosh"; break;
    case 32769: label = "windows-1252"; break;
    default:
      // These labels are built from the number without knowing whether they exist; the check at
      // the end sorts out the ones that cannot be decoded.
      if (code_page == 874 || (code_page >= 1250 && code_page <= 1258)) {
        label = "windows-" + std::to_string(code_page);
      } else if (code_page >= 437 && code_page <= 869) {
        label = "ibm-" + std::to_string(code_page);
      }
  }
  // Falls back to the same encoding a Book starts with, so byte_text() does not get a label that
  // known_encoding() refused.
  return !label.empty() && text::known_encoding(label) ? label : "windows-1252";
}

const char* error_text(unsigned code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    // A code outside the table still becomes an error text, so the cell does not look empty.
    default: return "#N/A";
  }
}

// An RK number packs a value into 32 bits. Bit 1 says the upper 30 bits are a signed integer,
// otherwise they are the top bits of a double whose remaining bits are zero; bit 0 asks for
// division by 100. 0x134B has both bits set and holds 1234, giving 12.34.
double rk_value(std::uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x01) ? v / 100 : v;
}

// What the cells need from the globals. It is filled by read_globals and only read afterwards.
struct Book {
  int biff = 8;
  bool date1904 = false;
  std::string encoding = "windows-1252";
  std::vector<std::string> strings;          // the shared strings
  std::map<unsigned, std::string> formats;   // format codes by number
  // The position is the index that cells carry, so entries must be appended in stream order.
  std::vector<unsigned> xf_formats;          // format number of each cell format
  std::optional<std::uint32_t> first_sheet;  // stream offset of the first worksheet

  // Text of a byte string of Excel 5.0/95.
  std::string byte_text(std::string_view bytes) const { return text::decode(bytes, encoding); }

  // A format code stored in the workbook takes precedence over the built-in meaning of its number.
  // A cell format that does not exist means a plain number. Elapsed time counts as a date here as
  // well.
  bool is_date(unsigned xf) const {
    if (xf >= xf_formats.size()) return false;
    unsigned id = xf_formats[xf];
    auto code = formats.find(id);
    FormatKind kind = code != formats.end() ? format_code_kind(code->second) : builtin_format_kind(static_cast<int>(id));
    return kind != FormatKind::Number;
  }

  std::string number(double v, unsigned xf) const {
    if (!is_date(xf)) return workbook::number_text(v);
    std::optional<workbook::CellDateTime> dt = workbook::serial_date_time(v, date1904);
    if (!dt) return "#VALUE!";
    // A serial below 1 is a time of day without a date and lands in 1899 or, in the 1904 system,
    // in 1904. The limit of 1905 covers both: 0.3958333333 gives "09:30" either way.
    if (dt->year < 1905) return workbook::time_text(dt->hour, dt->minute);
    return workbook::date_time_text(*dt);
  }
};

void read_globals(std::string_view stream, Book& book) {
  Records records(stream, 0);
  std::optional<Record> bof = records.next();
  // The stream has to open with a BOF record of the globals type; the body size is tested before
  // its fields are read.
  if (!bof || bof->id != kBof || bof->body.size() < 4 || le16(bof->body, 2) != kGlobalsBof) {
    damaged("ブックの始まりがありません");
  }
  unsigned version = le16(bof->body, 0);
  if (version == 0x0600) {
    book.biff = 8;
  } else if (version == 0x0500) {
    book.biff = 5;
  } else {
    throw ReadError(kTooOld);
  }
  std::size_t string_bytes = 0;
  while (std::optional<Record> r = records.next()) {
    std::string_view b = r->body;
    switch (r->id) {
      case kEof:
        return;
      case kFilePass:
        // The records after this one are encrypted, so reading stops before they are taken for
        // data.
        throw ReadError(kPassword);
      case kDateMode:
        if (b.size() >= 2) book.date1904 = le16(b, 0) != 0;
        break;
      case kCodePage:
        // Applies to texts decoded from here on; format codes read earlier keep the encoding they
        // were decoded with.
        if (b.size() >= 2) book.encoding = encoding_of(le16(b, 0));
        break;
      case kXf:
        if (b.size() >= 4) {
          if (book.xf_formats.size() >= XLS_MAX_FORMATS) damaged("セルの書式が多すぎます");
          book.xf_formats.push_back(le16(b, 2));
        }
        break;
      case kFormat:
      case kFormat5:
        if (b.size() >= 3) {
          unsigned id = le16(b, 0);
          if (book.formats.size() >= XLS_MAX_FORMATS) damaged("表示形式が多すぎます");
          if (book.biff == 8) {
            Pieces in(b.substr(2), {});
            book.formats[id] = biff8_string(in);
          } else {
            // The stated length is cut to the bytes present, so a short record gives a shorter
            // text, not a read past its end.
            std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(b[2]), b.size() - 3);
            book.formats[id] = book.byte_text(b.substr(3, n));
          }
        }
        break;
      case kBoundSheet:
        // The first sheet in tab order that is a worksheet (type 0).
        if (b.size() >= 6 && static_cast<unsigned char>(b[5]) == 0 && !book.first_sheet) {
          book.first_sheet = le32(b, 0);
        }
        break;
      case kSst: {
        if (b.size() < 8) break;
        // Takes the CONTINUE records along, so the main loop goes on after the whole table. The 8
        // bytes skipped are two counts, of which only the second is used.
        Pieces in(b.substr(8), records.continues());
        std::uint32_t unique = le32(b, 4);
        // The count from the file is only an upper limit: the loop also ends when the data does,
        // and no memory is reserved from it.
        for (std::uint32_t i = 0; i < unique && !in.at_end(); ++i) {
          if (book.strings.size() >= XLS_MAX_SHARED_STRINGS) {
            throw ReadError("ブックの共有文字列が多すぎます（上限 " + std::to_string(XLS_MAX_SHARED_STRINGS) + " 個）。");
          }
          book.strings.push_back(biff8_string(in));
          // Counts the UTF-8 bytes across all shared strings, so many short strings meet the same
          // limit as a few long ones.
          string_bytes += book.strings.back().size();
          if (string_bytes > XLS_MAX_TEXT_BYTES) {
            throw ReadError("ブックの共有文字列が大きすぎます（上限 " + std::to_string(XLS_MAX_TEXT_BYTES >> 20) + " MB）。");
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

// The cells of one worksheet, placed as they are met.
class Sheet {
 public:
  // Keeps a reference, so the Book must outlive the sheet and be filled before read().
  explicit Sheet(const Book& book) : book_(book) {}

  void put(unsigned row, unsigned col, std::string text) {
    rows_ = std::max<std::uint64_t>(rows_, row + 1u);
    cols_ = std::max<std::uint64_t>(cols_, col + 1u);
    // Measures the enclosing rectangle, not the cells stored: one cell in row 9, column 0 and one
    // in row 0, column 4 make 10 x 5 = 50. Testing before the cell is stored keeps take_rows()
    // from having to build a larger grid.
    if (rows_ * cols_ > XLS_MAX_CELLS) {
      throw ReadError("シートの範囲が大きすぎます（" + std::to_string(XLS_MAX_CELLS) +
                      " セルまで）。離れた位置にあるセルを消してから保存し直してください。");
    }
    bytes_ += text.size();
    if (bytes_ > XLS_MAX_TEXT_BYTES) {
      throw ReadError("シートの文字が多すぎます（上限 " + std::to_string(XLS_MAX_TEXT_BYTES >> 20) + " MB）。");
    }
    cells_.emplace_back(row, col, std::move(text));
  }

  void read(std::string_view stream, std::uint32_t offset) {
    Records records(stream, offset);
    std::optional<Record> bof = records.next();
    if (!bof || bof->id != kBof || bof->body.size() < 4 || le16(bof->body, 2) != kWorksheetBof) {
      damaged("シートの始まりが見つかりません");
    }
    int nested = 0;  // inside a chart or other object embedded in the sheet
    std::optional<std::pair<unsigned, unsigned>> pending;  // a formula whose text comes next
    while (std::optional<Record> r = records.next()) {
      if (r->id == kBof) {
        ++nested;
        continue;
      }
      if (r->id == kEof) {
        // An end record at depth 0 closes the sheet itself; deeper ones close an embedded object,
        // whose cells are skipped.
        if (nested-- == 0) return;
        continue;
      }
      if (nested > 0) continue;
      std::string_view b = r->body;
      // Handled before the size test and the row and column reads, because this record starts with
      // its text: a single narrow character takes just 4 bytes in BIFF8.
      if (r->id == kString) {
        if (pending) {
          put(pending->first, pending->second, string_record(b, records.continues()));
          pending.reset();
        }
        continue;
      }
      // The cell records handled below start with row, column and format index, 2 bytes each.
      // Anything shorter is passed over.
      if (b.size() < 6) continue;
      unsigned row = le16(b, 0), col = le16(b, 2), xf = le16(b, 4);
      switch (r->id) {
        case kNumber:
          if (b.size() >= 14) put(row, col, book_.number(le_double(b, 6), xf));
          break;
        case kRk:
          if (b.size() >= 10) put(row, col, book_.number(rk_value(le32(b, 6)), xf));
          break;
        case kMulRk:
          // After row and first column come pairs of format index and RK value, 6 bytes each, then
          // the last column in 2 bytes. A body of 24 bytes has pairs at 4, 10 and 16, so three
          // cells. The size test above keeps the subtraction from wrapping.
          for (std::size_t at = 4; at + 6 <= b.size() - 2; at += 6, ++col) {
            put(row, col, book_.number(rk_value(le32(b, at + 2)), le16(b, at)));
          }
          break;
        case kLabel:
        case kRString:
          put(row, col, label(b.substr(6)));
          break;
        case kLabelSst:
          if (b.size() >= 10) {
            std::uint32_t idx = le32(b, 6);
            // A bad index stops the read, so a cell's text is not silently lost.
            if (idx >= book_.strings.size()) damaged("ない共有文字列を指すセルがあります");
            put(row, col, book_.strings[idx]);
          }
          break;
        case kBoolErr:
          if (b.size() >= 8) {
            unsigned value = static_cast<unsigned char>(b[6]);
            put(row, col, b[7] != 0 ? error_text(value) : std::to_string(value != 0 ? 1 : 0));
          }
          break;
        case kFormula:
          if (b.size() >= 14) {
            // A formula still waiting for its text is given up here, so a later STRING record
            // cannot land in the wrong cell. Other records in between leave it waiting.
            pending.reset();
            // The 8 result bytes are a double unless the last two are 0xFFFF; then the first byte
            // tells the kind and the third holds a boolean or an error code.
            if (le16(b, 12) != 0xFFFF) {
              put(row, col, book_.number(le_double(b, 6), xf));
            } else if (b[6] == 0) {  // text, in the STRING record that follows
              pending.emplace(row, col);
            } else if (b[6] == 1) {
              put(row, col, b[8] != 0 ? "1" : "0");
            } else if (b[6] == 2) {
              put(row, col, error_text(static_cast<unsigned char>(b[8])));
            }  // 3: the empty text
          }
          break;
        default:
          break;
      }
    }
  }

  // Every row as wide as the sheet, unless that padding would be far more
  // than the cells present (a few cells far apart): then each row ends at
  // its own last cell, which the importers read no differently.
  Rows take_rows() {
    const std::uint64_t padded = rows_ * cols_;
    // Full width is used up to a fixed number of cells or a multiple of the cells stored,
    // whichever is larger, so memory follows the real contents.
    const bool full_width = padded <= std::max<std::uint64_t>(XLS_PAD_FREE_CELLS, XLS_PAD_PER_CELL * cells_.size());
    Rows out(static_cast<std::size_t>(rows_));
    if (full_width) {
      for (Row& row : out) row.resize(static_cast<std::size_t>(cols_));
    } else {
      for (const auto& [row, col, text] : cells_) {
        if (out[row].size() <= col) out[row].resize(col + 1u);
      }
    }
    // Needs the rows sized by one of the branches above. When a cell was stored twice, the later
    // text wins. The texts are moved out, so this can be called only once per read.
    for (auto& [row, col, text] : cells_) out[row][col] = std::move(text);
    cells_.clear();
    return out;
  }

 private:
  std::string label(std::string_view b) const {
    if (b.size() < 2) return "";
    if (book_.biff == 8) {
      Pieces in(b, {});
      return biff8_string(in);
    }
    // Excel 5.0/95 text has a two-byte length and no option byte; the length is cut to the bytes
    // present.
    std::size_t n = std::min<std::size_t>(le16(b, 0), b.size() - 2);
    return book_.byte_text(b.substr(2, n));
  }

  std::string string_record(std::string_view b, std::vector<std::string_view> more) const {
    if (book_.biff == 8) {
      Pieces in(b, std::move(more));
      return biff8_string(in);
    }
    return label(b);
  }

  const Book& book_;
  std::vector<std::tuple<unsigned, unsigned, std::string>> cells_;
  std::uint64_t rows_ = 0;
  std::uint64_t cols_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace

Rows xls_rows(std::string_view path) {
  std::string stream;
  {
    // The inner block frees the file's bytes once the stream has been copied out, so both are not
    // held while the sheet is read.
    std::string bytes = files::read_all(path, XLS_MAX_FILE_BYTES);
    if (!is_compound_file(bytes)) {
      // Excel 2.x-4.0 wrote the records without a compound file around them.
      if (bytes.size() >= 4 && (le16(bytes, 0) == 0x0009 || le16(bytes, 0) == 0x0209 || le16(bytes, 0) == 0x0409) &&
          le16(bytes, 2) <= 16) {
        throw ReadError(kTooOld);
      }
      if (bytes.starts_with("PK\x03\x04")) {
        throw ReadError("このファイルの中身は Excel 2007 以降の形式（.xlsx）です。拡張子を .xlsx にしてください。");
      }
      throw ReadError("このファイルは Excel ブック（.xls）ではありません。CSV や Web ページを .xls の名前で保存したファイルかもしれません。");
    }
    // A file may hold both streams, in which case the newer one is used and "Book" is not looked
    // at.
    std::optional<std::string> found = compound_stream(bytes, "Workbook");
    if (!found) found = compound_stream(bytes, "Book");  // Excel 5.0/95
    if (!found) {
      // Looked for only when no workbook stream exists, to tell a password-protected file from one
      // with no workbook in it.
      if (compound_stream(bytes, "EncryptionInfo")) throw ReadError(kPassword);
      throw ReadError("Excel ブック（.xls）の中にブックのデータが見つかりません。");
    }
    stream = std::move(*found);
  }
  Book book;
  // Must run before the sheet is read: it supplies the offset as well as the strings and formats
  // the cells point to.
  read_globals(stream, book);
  if (!book.first_sheet) throw ReadError("ブックにワークシートがありません。");
  Sheet sheet(book);
  sheet.read(stream, *book.first_sheet);
  return sheet.take_rows();
}

}  // namespace sorune
