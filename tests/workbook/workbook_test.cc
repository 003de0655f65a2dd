/*
 * Tests how .xlsx and .xls workbooks become rows of cell texts, and the number and format helpers
 * beneath. Many inputs are built in memory: zip_bytes packs XML parts into an .xlsx, while rec and
 * its companions put together the binary records that compound_file wraps into an .xls. The
 * WorkbookTest fixture writes the bytes to a temporary folder and passes the path to _excel_rows.
 * A test then compares the whole Rows value or, through failure, a phrase of the error message.
 * The phrase matters, as it shows which check refused the file.
 */
#include "workbook/workbook.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "tests/fixtures/compound_writer.h"
#include "workbook/cell_text.h"
#include "workbook/number_format.h"
#include "workbook/xls_reader.h"
#include "workbook/xlsx_reader.h"
#include "workbook/zip_archive.h"

namespace sorune {
namespace {

using fixtures::compound_file;

// SORUNE_SOURCE_DIR has to be defined by the build; the ready-made .xls files are looked up below
// it.
const std::string kData = std::string(SORUNE_SOURCE_DIR) + "/tests/import/data/";
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

// ---- building workbooks in memory ------------------------------------

struct Part {
  std::string name;
  std::string data;
  bool store = false;  // no compression
};

// Builds the archive inside a libzip buffer source instead of a file, then reads the finished
// bytes back out of that source. The parts are stored in the order given.
std::string zip_bytes(const std::vector<Part>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  // The archive takes over one reference to the source and zip_close drops it. This extra
  // reference keeps the buffer alive for reading afterwards and is given back by zip_source_free.
  zip_source_keep(src);
  // The source starts empty, so ZIP_TRUNCATE is needed: it begins a new archive instead of looking
  // for one to open.
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  for (const Part& p : parts) {
    // With 0 as the last argument libzip neither copies nor frees the data. It reads it only in
    // zip_close, so parts has to stay unchanged until then.
    zip_source_t* s = zip_source_buffer(za, p.data.data(), p.data.size(), 0);
    zip_int64_t idx = zip_file_add(za, p.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(idx, 0);
    if (p.store) zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
  }
  // Compression and writing happen here; before this call the source holds no archive.
  EXPECT_EQ(zip_close(za), 0);
  std::string out;
  zip_source_open(src);
  char buf[65536];
  // The loop ends both at the end of the data (0) and on a read error (negative).
  for (zip_int64_t n; (n = zip_source_read(src, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

// Reads a little-endian value. Going through unsigned char stops bytes of 0x80 and up from being
// sign-extended, and the top byte is widened before its shift so that it cannot run into the sign
// bit of an int. The caller makes sure that at + 3 is inside the string.
std::uint32_t get32(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// Overwrites four bytes in place, lowest first; the string does not grow, so they must exist
// already.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Rewrites the uncompressed size that the local and the central header
// declare for the entry: the lie a zip bomb tells.
void set_declared_size(std::string& zip, const std::string& name, std::uint32_t size) {
  // Counts the headers changed, so that a name that is not found, or found too often, does not go
  // unnoticed.
  int patched = 0;
  // Tries each byte offset rather than walking the headers. 46 is the fixed length of a central
  // header, the longer of the two kinds, so the fixed fields read below stay inside the string.
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    std::uint32_t sig = get32(zip, at);
    // The name follows the fixed part of the header, 30 bytes in a local header and 46 in a
    // central one. Only name.size() characters are compared, so a longer entry name with the same
    // beginning would match as well.
    if (sig == 0x04034b50 && zip.compare(at + 30, name.size(), name) == 0) {
      put32(zip, at + 22, size);
      ++patched;
    } else if (sig == 0x02014b50 && zip.compare(at + 46, name.size(), name) == 0) {
      put32(zip, at + 24, size);
      ++patched;
    }
  }
  // One local and one central header are expected. ASSERT_EQ returns from the function, which is
  // why it must be void; the calling test still runs on.
  ASSERT_EQ(patched, 2);
}

// The rows go in unescaped, which lets tests pass broken or oversized XML as well as good rows.
std::string sheet_xml(const std::string& sheet_data) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" + kMain +
         "\"><sheetData>" + sheet_data + "</sheetData></worksheet>";
}

// A workbook of one sheet, with optional shared strings and styles.
std::vector<Part> book(const std::string& sheet, const std::string& sst = "", const std::string& styles = "",
                       const std::string& workbook_pr = "") {
  // The order counts: the worksheet is at index 3, and XlsxBombsAndHostileXml reaches for it by
  // that number. The relationships name the shared strings and the styles even when those parts
  // are left out, so tests without them also show that the reader copes with such dangling
  // targets.
  std::vector<Part> parts{
      {"_rels/.rels", "<Relationships xmlns=\"" + kPkg + "\"><Relationship Id=\"rId1\" Type=\"" + kRels +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRels + "\">" + workbook_pr +
                              "<sheets><sheet name=\"一覧\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"" + kPkg + "\"><Relationship Id=\"rId1\" Type=\"" + kRels +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + kRels +
           "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + kRels +
           "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  if (!sst.empty()) parts.push_back({"xl/sharedStrings.xml", "<sst xmlns=\"" + kMain + "\">" + sst + "</sst>"});
  if (!styles.empty()) parts.push_back({"xl/styles.xml", "<styleSheet xmlns=\"" + kMain + "\">" + styles + "</styleSheet>"});
  return parts;
}

// A cell picks its format by position in cellXfs, counted from 0: s="1" is built-in date 14, s="4"
// is the custom format 164, s="5" the duration 165 and s="9" built-in 57. Inserting an xf in the
// middle shifts the meaning of the s values in the tests.
const std::string kStyles =
    "<numFmts count=\"5\">"
    "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0.00E+00\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"[$-411]ggge&quot;年&quot;\"/>"
    "<numFmt numFmtId=\"168\" formatCode=\"#,##0&quot;円&quot;;[Red]-#,##0&quot;円&quot;\"/>"
    "</numFmts>"
    // cellStyleXfs are no cell formats: a date format here must not count.
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"10\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/><xf numFmtId=\"20\"/>"
    "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/>"
    "<xf numFmtId=\"168\"/><xf numFmtId=\"57\"/></cellXfs>";

// Gives each test a folder of its own, removed with its content afterwards, and the helpers that
// turn bytes into a path, rows or an error message.
class WorkbookTest : public testing::Test {
 protected:
  void SetUp() override {
    // Seeded once per process from the system; each test draws the next number, so neither tests
    // nor parallel runs share a folder.
    static std::mt19937_64 rng{std::random_device{}()};
    dir_ = std::filesystem::temp_directory_path() / ("sorune_workbook_test_" + std::to_string(rng()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the full path. Loops write under the same name again and again, so a call has to
  // replace what the previous one wrote.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = files::join(files::from_path(dir_), name);
    files::write_all(path, bytes);
    return path;
  }
  Rows read_xlsx(const std::vector<Part>& parts) { return _excel_rows(write("book.xlsx", zip_bytes(parts))); }

  // The message of the ReadError that reading the file raises ("" if none).
  std::string failure(const std::string& path) {
    // Only ReadError is caught; a different exception leaves the function and fails the test. A
    // file that reads well gives "", in which none of the expected phrases can be found, so the
    // caller's check fails too.
    try {
      _excel_rows(path);
    } catch (const ReadError& e) {
      return e.what();
    }
    return "";
  }

  std::filesystem::path dir_;
};

// ---- cell texts ----------------------------------------------------------

TEST(CellTextTest, Numbers) {
  // Pins where the notation changes: 0.0001 is written out but 1.5e-05 keeps its exponent, and
  // 1e20 still gets all its digits. Doubles come back with as many digits as they need, hence
  // 0.30000000000000004, and negative zero loses its sign.
  const std::pair<double, const char*> cases[] = {
      {123.0, "123"}, {12.5, "12.5"}, {-3.0, "-3"}, {-0.0, "0"}, {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "100000000000000000000"}, {1234567890123.0, "1234567890123"}, {1.5e-05, "1.5e-05"},
      {0.0001, "0.0001"}, {1000000000000000.5, "1000000000000000.5"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(workbook::number_text(v), want) << want;
}

TEST(CellTextTest, SerialsInBothDateSystems) {
  // The two systems lie 1462 days apart: 46220 - 1462 = 44758 is the same day. The fraction is the
  // time of day, 0.395833... * 24 = 9.5 hours. In these cases a serial below 1 gives a time
  // without a date, and a time that comes to 00:00 is dropped: 46220.00001 is less than a second
  // past midnight. 3000000 lies beyond the year 9999 and gives an error text.
  const struct {
    double serial;
    bool date1904;
    const char* want;
  } cases[] = {
      {46220, false, "2026/07/17"},
      {46220.395833333336, false, "2026/07/17 09:30"},
      {44758, true, "2026/07/17"},
      {44758.395833333336, true, "2026/07/17 09:30"},
      {0.3958333333333333, false, "09:30"},  // a hair below 9:30 still reads 09:30
      {0.3958333333333333, true, "09:30"},
      {0, false, "00:00"},
      {1, false, "1900/01/01"},
      {59, false, "1900/02/28"},  // the 1900 system counts a 29 February that never was
      {61, false, "1900/03/01"},
      {1, true, "1904/01/02"},
      {46220.00001, false, "2026/07/17"},  // seconds are not shown
      {3000000, false, "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(workbook::serial_text(c.serial, c.date1904), c.want) << c.serial;
  // The argument is in milliseconds. Hours run past 24 instead of turning into days, and a minus
  // sign stands before the padded hours: -90 minutes is -01:30.
  EXPECT_EQ(workbook::duration_text(36 * 3600000LL), "36:00");
  EXPECT_EQ(workbook::duration_text(-90 * 60000LL), "-01:30");
}

TEST(CellTextTest, FormatKinds) {
  // The letter e shows why the code has to be parsed: it is a year in "[$-411]e", an exponent in
  // "0.00E+00" and plain text in "General". Brackets differ as well: [h] makes a duration, while a
  // locale or a colour does not decide the kind.
  const std::pair<const char*, FormatKind> codes[] = {
      {"yyyy/mm/dd", FormatKind::DateTime},
      {"h:mm", FormatKind::DateTime},
      {"[$-411]ggge\"年\"m\"月\"d\"日\"", FormatKind::DateTime},
      {"[$-411]e", FormatKind::DateTime},
      {"[h]:mm:ss", FormatKind::Duration},
      {"General", FormatKind::Number},
      {"0.00E+00", FormatKind::Number},
      {"#,##0\"円\"", FormatKind::Number},
      {"\"day\"0", FormatKind::Number},        // quoted letters are no codes
      {"[Red]0.0", FormatKind::Number},        // nor are colours
      {"0_);\\(0\\)", FormatKind::Number},
      {"0;yyyy", FormatKind::Number},          // only the first section counts
      {"\\d0", FormatKind::Number},
  };
  for (const auto& [code, kind] : codes) EXPECT_EQ(format_code_kind(code), kind) << code;
  // Built-in ids come without a format code in the file, so their kind has to follow from the
  // number alone. 31 and 57 are date formats of East Asian versions of Excel; 49 is the text
  // format and counts as Number, there being no date in it.
  EXPECT_EQ(builtin_format_kind(14), FormatKind::DateTime);
  EXPECT_EQ(builtin_format_kind(20), FormatKind::DateTime);
  EXPECT_EQ(builtin_format_kind(31), FormatKind::DateTime);
  EXPECT_EQ(builtin_format_kind(57), FormatKind::DateTime);
  EXPECT_EQ(builtin_format_kind(46), FormatKind::Duration);
  EXPECT_EQ(builtin_format_kind(0), FormatKind::Number);
  EXPECT_EQ(builtin_format_kind(49), FormatKind::Number);
}

// ---- .xlsx ---------------------------------------------------------------

TEST_F(WorkbookTest, XlsxCellKinds) {
  // Cells refer to these by index from 0. String 0 joins its runs and leaves out the phonetic
  // text. In string 2 the escape _x005F_ stands for the underscore itself, so the result _x0041_
  // must not be decoded a second time.
  const std::string sst =
      "<si><r><t>山田</t></r><r><t xml:space=\"preserve\">　花子</t></r>"
      "<rPh sb=\"0\" eb=\"2\"><t>ヤマダ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t>a_x000D_b</t></si><si><t>_x005F_x0041_</t></si>"
      // a character beyond 16 bits as two escaped halves; a half alone
      "<si><t>_xD83D__xDE00_歯</t></si><si><t>_xD83D_x</t></si>";
  // Row 1 goes through styles 1 to 9, row 2 through spellings of plain numbers, row 3 through the
  // text, boolean and error types, and row 4 through formulas and ISO dates. The later rows test
  // positions and gaps.
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>46220</v></c><c r=\"B1\" s=\"2\"><v>46220.395833333336</v></c>"
      "<c r=\"C1\" s=\"3\"><v>0.3958333333333333</v></c><c r=\"D1\" s=\"4\"><v>46220</v></c>"
      "<c r=\"E1\" s=\"5\"><v>1.5</v></c><c r=\"F1\" s=\"6\"><v>1234.5</v></c><c r=\"G1\" s=\"7\"><v>46220</v></c>"
      "<c r=\"H1\" s=\"8\"><v>1000</v></c><c r=\"I1\" s=\"9\"><v>46220.5</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>123</v></c><c r=\"B2\"><v>12.5</v></c><c r=\"C2\"><v>1.0E+2</v></c>"
      "<c r=\"D2\"><v>0.30000000000000004</v></c><c r=\"E2\"><v>12345678901234567890</v></c>"
      "<c r=\"F2\"><v>-0</v></c><c r=\"G2\"><v>1.5E-5</v></c><c r=\"H2\"><v>007</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"B3\" t=\"s\"><v>1</v></c><c r=\"C3\" t=\"s\"><v>2</v></c>"
      "<c r=\"D3\" t=\"inlineStr\"><is><t>インライン</t></is></c>"
      "<c r=\"E3\" t=\"inlineStr\"><is><r><t>リッチ</t></r><r><t>文字</t></r><rPh><t>ルビ</t></rPh></is></c>"
      "<c r=\"F3\" t=\"b\"><v>1</v></c><c r=\"G3\" t=\"b\"><v>0</v></c><c r=\"H3\" t=\"e\"><v>#DIV/0!</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><f>1+2</f><v>3</v></c><c r=\"B4\" s=\"1\"><f>NOW()</f></c>"
      "<c r=\"C4\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c><c r=\"D4\" t=\"d\"><v>2026-07-17T09:30:00</v></c>"
      "<c r=\"E4\" t=\"d\"><v>2026-07-17</v></c></row>"
      // row 5 is missing; cells without a reference follow the one before
      "<row r=\"6\"><c><v>1</v></c><c><v>2</v></c><c r=\"E6\"><v>5</v></c><c><v>6</v></c></row>"
      "<row><c r=\"C7\" t=\"inlineStr\"><is><t>gap</t></is></c></row>"
      "<row r=\"8\"><c r=\"A8\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"B8\" s=\"1\"/><c r=\"C8\"><v></v></c></row>"
      "<row r=\"9\"><c r=\"A9\" s=\"1\"/><c r=\"B9\" t=\"s\"><v>3</v></c><c r=\"C9\" t=\"s\"><v>4</v></c></row>";
  Rows rows = read_xlsx(book(sheet_xml(data), sst, kStyles));
  // Numbers are normalised (1.0E+2 gives 100, 007 gives 7), yet the 20-digit integer keeps digits
  // that a double would lose. A formula without a stored result gives "". In row 6 the cell E6
  // leaves C and D empty and the next cell lands in F. Trailing empty cells are dropped, so row 8
  // is just "x", but a leading one stays, as in row 9. The lone surrogate half turns into U+FFFD.
  const Rows want = {
      {"2026/07/17", "2026/07/17 09:30", "09:30", "2026/07/17", "36:00", "1234.5", "2026/07/17", "1000",
       "2026/07/17 12:00"},
      {"123", "12.5", "100", "0.30000000000000004", "12345678901234567890", "0", "1.5e-05", "7"},
      {"山田　花子", "a\rb", "_x0041_", "インライン", "リッチ文字", "TRUE", "FALSE", "#DIV/0!"},
      {"3", "", "xy", "2026/07/17 09:30", "2026/07/17"},
      {},
      {"1", "2", "", "", "5", "6"},
      {"", "", "gap"},
      {"x"},
      {"", "😀歯", "\uFFFDx"},
  };
  EXPECT_EQ(rows, want);
}

TEST_F(WorkbookTest, XlsxDateSystems) {
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44758</v></c><c r=\"B1\" s=\"3\"><v>0.3958333333333333</v></c>"
      "<c r=\"C1\" s=\"2\"><v>44758.395833333336</v></c></row>";
  // Both spellings of an XML boolean must switch the date system.
  for (const char* flag : {"1", "true"}) {
    Rows rows = read_xlsx(book(sheet_xml(data), "", kStyles, std::string("<workbookPr date1904=\"") + flag + "\"/>"));
    EXPECT_EQ(rows, (Rows{{"2026/07/17", "09:30", "2026/07/17 09:30"}})) << flag;
  }
  // The same serials without the flag fall 1462 days earlier, 2022/07/16 instead of 2026/07/17.
  // The time on its own does not change.
  Rows rows1900 = read_xlsx(book(sheet_xml(data), "", kStyles, "<workbookPr date1904=\"0\"/>"));
  EXPECT_EQ(rows1900, (Rows{{"2022/07/16", "09:30", "2022/07/16 09:30"}}));
}

// The first sheet in tab order is read, hidden or not, wherever its part
// lives; chart sheets are no worksheets; Strict-OOXML namespaces work.
TEST_F(WorkbookTest, XlsxFirstWorksheetByPosition) {
  const std::string strict_main = "http://purl.oclc.org/ooxml/spreadsheetml/main";
  const std::string strict_rels = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  // The elements carry the prefix x:, so they are recognised only if names are matched by
  // namespace and not by their literal spelling.
  auto sheet = [&](const std::string& text) {
    return "<x:worksheet xmlns:x=\"" + strict_main + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\">"
           "<x:is><x:t>" + text + "</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>";
  };
  // Several wrong ways to choose would give "visible": the lowest sheetId, the file name
  // sheet1.xml, the first relationship or the first sheet not hidden. The targets also test path
  // resolution: "/book/main.xml" starts at the package root, while "../parts/./sheet2.xml" is
  // relative to book/ and comes out as parts/sheet2.xml.
  std::vector<Part> parts{
      {"_rels/.rels", "<Relationships xmlns=\"" + kPkg + "\"><Relationship Id=\"a\" Type=\"" + strict_rels +
                          "/officeDocument\" Target=\"/book/main.xml\"/></Relationships>"},
      {"book/main.xml", "<workbook xmlns=\"" + strict_main + "\" xmlns:rel=\"" + strict_rels +
                            "\"><sheets><sheet name=\"図\" sheetId=\"3\" rel:id=\"c\"/>"
                            "<sheet name=\"隠し\" sheetId=\"2\" state=\"hidden\" rel:id=\"h\"/>"
                            "<sheet name=\"表\" sheetId=\"1\" rel:id=\"v\"/></sheets></workbook>"},
      {"book/_rels/main.xml.rels",
       "<Relationships xmlns=\"" + kPkg + "\"><Relationship Id=\"v\" Type=\"" + strict_rels +
           "/worksheet\" Target=\"sheets/sheet1.xml\"/><Relationship Id=\"h\" Type=\"" + strict_rels +
           "/worksheet\" Target=\"../parts/./sheet2.xml\"/><Relationship Id=\"c\" Type=\"" + strict_rels +
           "/chartsheet\" Target=\"sheets/chart1.xml\"/></Relationships>"},
      {"book/sheets/sheet1.xml", sheet("visible")},
      {"parts/sheet2.xml", sheet("hidden")},
      {"book/sheets/chart1.xml", "<chartsheet/>"},
  };
  EXPECT_EQ(read_xlsx(parts), (Rows{{"hidden"}}));
}

TEST_F(WorkbookTest, XlsxEmptyFirstSheetGivesNoRows) {
  EXPECT_TRUE(read_xlsx(book(sheet_xml(""))).empty());
  // A cell with a style but no value does not count, so row 3 does not bring empty rows into
  // being.
  EXPECT_TRUE(read_xlsx(book(sheet_xml("<row r=\"3\"><c r=\"B3\" s=\"1\"/></row>"), "", kStyles)).empty());
}

// A sheet reaching from A1 to XFD1048576 gives one long last row and empty
// rows between, not a grid of 17 billion cells; many such rows are refused.
TEST_F(WorkbookTest, XlsxFarAwayCells) {
  Rows rows = read_xlsx(book(sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                       "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>")));
  // ASSERT, because the lines below index into the rows and would run out of bounds on a shorter
  // result.
  ASSERT_EQ(rows.size(), 1048576u);
  EXPECT_EQ(rows[0], Row{"1"});
  EXPECT_TRUE(rows[500000].empty());
  // XFD is column 16384: 24 * 676 + 6 * 26 + 4. The row is filled with empty texts up to it.
  ASSERT_EQ(rows.back().size(), 16384u);
  EXPECT_EQ(rows.back().back(), "2");

  std::string many;
  // One value in the last column costs a full row of 16384 texts, so 200 such rows come to 3276800
  // cells from very little XML. The single wide row above must still pass.
  for (int r = 1; r <= 200; ++r) many += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
  EXPECT_NE(failure(write("many.xlsx", zip_bytes(book(sheet_xml(many))))).find("セルが多すぎます"), std::string::npos);

  // One column too far, one row too far, row 0, digits before letters, and no row number at all.
  for (const char* ref : {"XFE1", "A1048577", "A0", "1A", "A"}) {
    std::string path = write("bad_ref.xlsx", zip_bytes(book(sheet_xml(std::string("<row><c r=\"") + ref + "\"><v>1</v></c></row>"))));
    EXPECT_NE(failure(path).find("範囲外"), std::string::npos) << ref;
  }
}

TEST_F(WorkbookTest, XlsxBombsAndHostileXml) {
  const std::string sheet_name = "xl/worksheets/sheet1.xml";
  // The table holds bytes, not paths; the loop at the end writes each case to the same file just
  // before reading it. The message is a phrase that belongs to the check under test, so a refusal
  // for a different reason fails the case.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::vector<Case> cases;

  // Inflates 1000:1 to 8 MB.
  cases.push_back({"ratio", zip_bytes(book(sheet_xml(std::string(8u << 20, ' ')))), "圧縮率"});
  // Declares more than a part may hold.
  std::string huge = zip_bytes(book(sheet_xml("")));
  // Only the two declared sizes change; the real part is tiny. The refusal therefore has to come
  // from the declared 300 MB.
  set_declared_size(huge, sheet_name, 300u << 20);
  cases.push_back({"declared too large", huge, "大きすぎます"});
  // Declares 1 KB and inflates to 3 MB (below the ratio floor).
  std::string liar = zip_bytes(book(sheet_xml(std::string(3u << 20, ' '))));
  // The declared 1024 bytes pass a check made up front, so the 3 MB can only be noticed by
  // counting while inflating.
  set_declared_size(liar, sheet_name, 1024);
  cases.push_back({"inflates past its declared size", liar, "記録された大きさを超えて"});
  // Entity expansion needs a DOCTYPE.
  cases.push_back({"billion laughs",
                   zip_bytes(book("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
                                  "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                  "<worksheet xmlns=\"" + kMain + "\"><sheetData><row><c t=\"inlineStr\"><is><t>&c;</t></is></c>"
                                  "</row></sheetData></worksheet>")),
                   "DOCTYPE"});
  // The elements are never closed. The depth limit must be hit while parsing, before the end of
  // the input shows that the XML is incomplete as well.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  cases.push_back({"deep nesting", zip_bytes(book(sheet_xml(deep))), "入れ子が深すぎます"});
  // One attribute of 5 MB that hardly compresses.
  std::string noise(5u << 20, 'a');
  // A fixed seed gives the same bytes on each run.
  std::mt19937 rng(7);
  for (char& c : noise) c = static_cast<char>('a' + rng() % 26);
  std::vector<Part> big_token = book(sheet_xml("<row r=\"1\" x=\"" + noise + "\"/>"));
  // Index 3 is the worksheet in the list from book. Stored without compression, it cannot run into
  // the ratio check and reaches the XML parser.
  big_token[3].store = true;
  cases.push_back({"huge token", zip_bytes(big_token), "大きすぎる要素"});
  // A central directory that claims 60000 entries.
  std::string crowded = zip_bytes(book(sheet_xml("")));
  // The end record of the central directory is the last structure in the archive, so the search
  // goes from the back.
  std::size_t eocd = crowded.rfind(std::string("PK\x05\x06", 4));
  // Offsets 8 and 10 hold the number of entries on this disk and in total, each as 16 bits with
  // the low byte first: 0x60 and 0xEA make 0xEA60 = 60000. Both are set so that they agree.
  crowded[eocd + 8] = crowded[eocd + 10] = static_cast<char>(0x60);
  crowded[eocd + 9] = crowded[eocd + 11] = static_cast<char>(0xEA);
  cases.push_back({"too many entries", crowded, "部品が多すぎます"});
  std::string whole = zip_bytes(book(sheet_xml("<row><c><v>1</v></c></row>")));
  // A zip is opened through the directory at its end, which this half no longer has.
  cases.push_back({"truncated zip", whole.substr(0, whole.size() / 2), "開けません"});
  cases.push_back({"shared string out of range",
                   zip_bytes(book(sheet_xml("<row><c t=\"s\"><v>5</v></c></row>"), "<si><t>a</t></si>")), "共有文字列"});
  cases.push_back({"broken XML", zip_bytes(book(sheet_xml("<row><c><v>1</c></row>"))), "壊れています"});
  std::vector<Part> no_sheet = book(sheet_xml(""));
  // Takes out the worksheet part, while the relationship still points to it; the message has to
  // name the part that is missing.
  no_sheet.erase(no_sheet.begin() + 3);
  cases.push_back({"sheet part missing", zip_bytes(no_sheet), "sheet1.xml"});
  cases.push_back({"CSV named .xlsx", "日付,開始\n2026/07/17,09:30\n", "開けません"});
  // A password-protected .xlsx is a compound file, not a zip. This imitation is just the
  // signature, zeros up to 512 bytes and the UTF-16LE stream name EncryptionInfo. The lengths are
  // given explicitly because the literals would otherwise end at their first zero byte.
  cases.push_back({"encrypted package",
                   std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') +
                       std::string("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28),
                   "パスワード"});

  for (const Case& c : cases) {
    std::string message = failure(write("bad.xlsx", c.bytes));
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
}

// ---- .xls ----------------------------------------------------------------

std::string u16le(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Low half first, so the bytes come out little-endian on any host.
std::string u32le(std::uint32_t v) { return u16le(v & 0xFFFF) + u16le(v >> 16); }
// Copies the bits of the double into an integer and writes them by shifts, low half first. memcpy
// avoids the undefined behaviour of reading a double through an integer pointer.
std::string f64le(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof v);
  return u32le(static_cast<std::uint32_t>(bits)) + u32le(static_cast<std::uint32_t>(bits >> 32));
}
// A record is its id, the length of the body and the body, the first two as 16 bits. A body above
// 65535 bytes would get a wrong length, as u16le keeps only the low 16 bits.
std::string rec(unsigned id, const std::string& body) { return u16le(id) + u16le(static_cast<unsigned>(body.size())) + body; }
// The start shared by single-cell records: row and column counted from 0, then the index of the XF
// record that gives the format.
std::string cell(unsigned row, unsigned col, unsigned xf) { return u16le(row) + u16le(col) + u16le(xf); }
// Characters as UTF-16LE.
std::string wide(const std::u16string& s) {
  // Goes by 16-bit units, so a character beyond them would be written as its two surrogates.
  std::string out;
  for (char16_t c : s) out += u16le(c);
  return out;
}
// A BIFF8 string: length, option byte (1: two bytes a character), characters.
std::string str8(const std::u16string& s) { return u16le(static_cast<unsigned>(s.size())) + '\x01' + wide(s); }
// Opens a substream; the types used here are 0x0005 for the globals, 0x0010 for a worksheet and
// 0x0020 for a chart. Version 0x0600 means BIFF8 and 0x0500 Excel 5.0/95. The body has 16 bytes,
// the whole record 20.
std::string bof(unsigned type, unsigned version = 0x0600) {
  return rec(0x0809, u16le(version) + u16le(type) + std::string(12, '\0'));
}
const std::string kEofRec = rec(0x000A, "");

// A workbook stream: the globals, then the sheets in order; each BOUNDSHEET
// (type, hidden) gets the offset of its sheet.
std::string workbook_stream(const std::string& globals, const std::vector<std::tuple<int, bool, std::string>>& sheets,
                            unsigned version = 0x0600) {
  // The header takes 4 bytes; the body is offset 4, hidden flag 1, type 1, name length 1, option
  // byte 1 and name 2. The names are "S" and one digit, so the sum holds for at most ten sheets.
  const std::size_t bound_size = 4 + 10;  // a BOUNDSHEET record with a 2-character name
  // The position of the first sheet has to be known before the BOUNDSHEET records are written, and
  // it depends on their total size. With empty globals and one sheet it is 20 + 0 + 14 + 4 = 38.
  const std::size_t first = bof(0x0005, version).size() + globals.size() + sheets.size() * bound_size + kEofRec.size();
  std::string bounds, bodies;
  for (const auto& [type, hidden, body] : sheets) {
    // The offset is taken before the body is appended, so bodies.size() is the length of the
    // sheets before this one. The digit of the name comes from the number of records written so
    // far.
    bounds += rec(0x0085, u32le(static_cast<std::uint32_t>(first + bodies.size())) + static_cast<char>(hidden) +
                              static_cast<char>(type) + '\x02' + '\0' + "S" + std::to_string(bounds.size() / bound_size));
    bodies += body;
  }
  return bof(0x0005, version) + globals + bounds + kEofRec + bodies;
}

std::string xls_globals(bool date1904) {
  // Fills an XF record up to its 20 bytes; only the format id in front of it differs between the
  // records below.
  std::string xf_tail(16, '\0');
  // Cells name XF records by position: 0 is General, 1 the built-in date 14, 2 the custom date and
  // time 164, 3 the exponent format 165, 4 the built-in time 20. In the string table "continued!"
  // has 10 characters, 4 of one byte before the record break and 6 of two bytes after the new
  // option byte. In the option bytes 0x09 and 0x05, the 1 means two bytes a character, the 8
  // formatting runs and the 4 phonetic data.
  return rec(0x0022, u16le(date1904 ? 1 : 0)) +
         rec(0x041E, u16le(164) + u16le(16) + '\0' + "yyyy/mm/dd hh:mm") +
         rec(0x041E, u16le(165) + u16le(8) + '\0' + "0.00E+00") +
         rec(0x00E0, u16le(0) + u16le(0) + xf_tail) + rec(0x00E0, u16le(0) + u16le(14) + xf_tail) +
         rec(0x00E0, u16le(0) + u16le(164) + xf_tail) + rec(0x00E0, u16le(0) + u16le(165) + xf_tail) +
         rec(0x00E0, u16le(0) + u16le(20) + xf_tail) +
         // Shared strings: a plain one; one whose characters run on into a
         // CONTINUE record that switches them to two bytes each; one with
         // formatting runs and one with phonetic data, both skipped.
         rec(0x00FC, u32le(4) + u32le(4) + str8(u"山田　花子") + u16le(10) + '\0' + "cont" ) +
         rec(0x003C, '\x01' + wide(u"inued") + wide(u"!") + u16le(3) + '\x09' + u16le(1) + wide(u"リッチ") +
                         u32le(0x00010000) + u16le(2) + '\x05' + u32le(6) + wide(u"読み") + std::string(6, '\x7F'));
}

std::string xls_sheet(bool date1904) {
  const double day = date1904 ? 44758 : 46220;  // 2026-07-17
  // The low two bits of an RK number are flags: 2 marks an integer, 1 a value to be divided by
  // 100. So 1250 with both flags set reads as 12.5.
  const std::uint32_t rk123 = (123u << 2) | 0x02, rk12_5 = (1250u << 2) | 0x03;
  // A formula result takes 8 bytes. 0xFFFF in the last two marks it as no number, and first byte 0
  // says that the text follows in a STRING record (0x0207).
  const std::string fvalue_text = '\0' + std::string(5, '\0') + u16le(0xFFFF);
  // The same 8 bytes for other results: type 1 is a boolean, 2 an error code and 3 an empty text,
  // with the value in the third byte.
  auto special = [](char type, char value) { return std::string(1, type) + '\0' + value + std::string(3, '\0') + u16le(0xFFFF); };
  const std::string formula_tail = u16le(0) + u32le(0) + u16le(0);
  // Row and column numbers count from 0. The MULRK record (0x00BD) puts 1, 2 and 3 into columns 0
  // to 2 of row 2 and closes with its last column. The chart's number at row 40 and the blank cell
  // at row 9 must not widen the result, so the rows end at row 5 and column 5.
  return bof(0x0010) +
         rec(0x0200, u32le(0) + u32le(65536) + u16le(0) + u16le(256) + u16le(0)) +  // an extent that is not used
         rec(0x00FD, cell(0, 0, 0) + u32le(0)) + rec(0x00FD, cell(0, 1, 0) + u32le(1)) +
         rec(0x00FD, cell(0, 2, 0) + u32le(2)) + rec(0x00FD, cell(0, 3, 0) + u32le(3)) +
         rec(0x0203, cell(1, 0, 1) + f64le(day)) + rec(0x0203, cell(1, 1, 2) + f64le(day + 9.5 / 24)) +
         rec(0x0203, cell(1, 2, 4) + f64le(9.5 / 24)) + rec(0x027E, cell(1, 3, 0) + u32le(rk123)) +
         rec(0x027E, cell(1, 4, 0) + u32le(rk12_5)) + rec(0x0203, cell(1, 5, 3) + f64le(1234.5)) +
         rec(0x00BD, u16le(2) + u16le(0) + u16le(0) + u32le(1u << 2 | 2) + u16le(0) + u32le(2u << 2 | 2) + u16le(0) +
                         u32le(3u << 2 | 2) + u16le(2)) +
         rec(0x0006, cell(3, 0, 0) + f64le(3) + formula_tail) +
         rec(0x0006, cell(3, 1, 0) + fvalue_text + formula_tail) + rec(0x0207, str8(u"計算結果")) +
         rec(0x0006, cell(3, 2, 0) + special(1, 1) + formula_tail) +
         rec(0x0006, cell(3, 3, 0) + special(2, 0x07) + formula_tail) +
         rec(0x0006, cell(3, 4, 0) + special(3, 0) + formula_tail) +
         rec(0x0205, cell(4, 0, 0) + '\x01' + '\0') + rec(0x0205, cell(4, 1, 0) + '\x2A' + '\x01') +
         // A chart embedded in the sheet: its records are not the sheet's.
         bof(0x0020) + rec(0x0203, cell(40, 30, 0) + f64le(1)) + kEofRec +
         rec(0x0204, cell(5, 1, 0) + str8(u"ラベル")) + rec(0x0201, cell(9, 9, 0)) + kEofRec;
}


// The first sheet (hidden here) over its full extent, in both date systems.
TEST_F(WorkbookTest, XlsCellsInBothDateSystems) {
  // Unlike the .xlsx rows, these are padded to the full width of 8 and the empty row keeps its
  // cells. A boolean reads as 1 here, not TRUE.
  const Rows want = {
      {"日付", "日時", "時刻", "整数", "小数", "文字", "真偽", "式"},
      {"2026/07/17", "2026/07/17 09:30", "09:30", "123", "12.5", "山田　花子", "1", ""},
      {"", "", "", "", "", "", "", ""},
      {"2026/07/17 09:30", "", "離れた", "", "", "", "", ""},
      {"0.30000000000000004", "-3", "100000000000000000000", "1234567890123", "1.5e-05", "", "", ""},
  };
  EXPECT_EQ(_excel_rows(kData + "cells_1900.xls"), want);
  // The same expected rows for both files: the texts must not depend on the date system in which
  // the serials are stored.
  EXPECT_EQ(_excel_rows(kData + "cells_1904.xls"), want);
  // The extension decides the reader, in any letter case.
  std::string upper = write("BOOK.XLS", files::read_all(kData + "cells_1900.xls"));
  EXPECT_EQ(_excel_rows(upper), want);
}

// Records as Excel writes them: shared strings over CONTINUE records, RK and
// MULRK numbers, formula results, a chart inside the sheet; the first
// worksheet is the hidden one after a chart sheet; both date systems.
TEST_F(WorkbookTest, XlsRecords) {
  // Each row is padded to 6 columns, the width of the widest one, which ends with 1234.5.
  const Rows want = {
      {"山田　花子", "continued!", "リッチ", "読み", "", ""},
      {"2026/07/17", "2026/07/17 09:30", "09:30", "123", "12.5", "1234.5"},
      {"1", "2", "3", "", "", ""},
      {"3", "計算結果", "1", "#DIV/0!", "", ""},
      {"1", "#N/A", "", "", "", ""},
      {"", "ラベル", "", "", "", ""},
  };
  for (bool date1904 : {false, true}) {
    // The chart sheet holds a number of its own in A1, so reading the wrong sheet shows up as a 7,
    // and as "other" for the visible one.
    std::string chart = bof(0x0020) + rec(0x0203, cell(0, 0, 0) + f64le(7)) + kEofRec;
    std::string other = bof(0x0010) + rec(0x0204, cell(0, 0, 0) + str8(u"other")) + kEofRec;
    // The type of a BOUNDSHEET is 0 for a worksheet and 2 for a chart.
    std::string stream =
        workbook_stream(xls_globals(date1904), {{2, false, chart}, {0, true, xls_sheet(date1904)}, {0, false, other}});
    EXPECT_EQ(_excel_rows(write("records.xls", compound_file("Workbook", stream))), want) << date1904;
  }
}

// Excel 5.0/95: the stream is "Book" and texts are in the workbook's code page.
TEST_F(WorkbookTest, XlsExcel95CodePage) {
  // The second byte, 0x5C, is a backslash in ASCII but here the second half of a character, so the
  // text must be decoded in pairs.
  std::string sjis = "\x97\x5C\x96\xF1\x88\xEA\x97\x97";  // 予約一覧 in Shift_JIS
  // Strings of this version have no option byte, and the length counts bytes: 8 for 4 characters.
  std::string sheet = bof(0x0010, 0x0500) + rec(0x0204, cell(0, 0, 0) + u16le(8) + sjis) + kEofRec;
  // The CODEPAGE record (0x0042) with 932 selects Shift_JIS.
  std::string stream = workbook_stream(rec(0x0042, u16le(932)), {{0, false, sheet}}, 0x0500);
  EXPECT_EQ(_excel_rows(write("old.xls", compound_file("Book", stream))), (Rows{{"予約一覧"}}));
}

TEST_F(WorkbookTest, XlsBadRecords) {
  const std::string label = rec(0x0204, cell(0, 0, 0) + str8(u"x"));
  // Within this test the lambda hides the .xlsx function of the same name. It wraps the records
  // into a workbook of one visible worksheet.
  auto book = [&](const std::string& globals, const std::string& sheet_records) {
    return compound_file("Workbook", workbook_stream(globals, {{0, false, bof(0x0010) + sheet_records + kEofRec}}));
  };
  std::string looping = book("", label);
  // Overwrites entry 7 of the sector table, at 9 * 512 + 28 = 4636. The position relies on the
  // layout that compound_file writes for a stream of 8 sectors; a longer stream would move the
  // table.
  looping.replace(9 * 512 + 4 * 7, 4, u32le(0));  // the stream's last sector (of 8) leads back to the first
  // The far cell is in the last row and column, and together with A1 it spans 65536 * 256 =
  // 16777216 cells. The cut string claims 50 characters and has 3. The offset 9999 lies past the
  // end of the short stream. The Excel 4.0 case is bare records without a compound file around
  // them.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"encrypted", book(rec(0x002F, u16le(0) + u32le(0)), label), "パスワード"},
      {"no worksheet", compound_file("Workbook", workbook_stream("", {{2, false, bof(0x0020) + kEofRec}})), "ワークシートがありません"},
      {"far cell", book("", label + rec(0x0204, cell(65535, 255, 0) + str8(u"y"))), "範囲が大きすぎます"},
      {"shared string missing", book("", rec(0x00FD, cell(0, 0, 0) + u32le(0))), "共有文字列"},
      {"string cut short", book(rec(0x00FC, u32le(1) + u32le(1) + u16le(50) + '\0' + "abc"), label), "途中で切れて"},
      {"sheet offset wrong", compound_file("Workbook", workbook_stream(rec(0x0085, u32le(9999) + u16le(0) + '\x01' + '\0' + "S"), {})),
       "壊れている"},
      {"no workbook stream", compound_file("Other", workbook_stream("", {})), "見つかりません"},
      {"looping sector chain", looping, "循環"},
      {"Excel 4.0 file", rec(0x0409, u16le(0) + u16le(0x10) + u16le(0)) + label, "古い形式"},
  };
  for (const auto& c : cases) {
    std::string message = failure(write("bad.xls", c.bytes));
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
}

TEST_F(WorkbookTest, XlsBadInput) {
  std::string good = files::read_all(kData + "cells_1900.xls");
  // The files are written while this table is being built, before the first one is read, so each
  // needs a name of its own. Here book is the .xlsx function again.
  const struct {
    const char* name;
    std::string path;
    const char* message;
  } cases[] = {
      {"sheet declaring 65536 x 256 cells", kData + "far_extent.xls", "範囲が大きすぎます"},
      {"encrypted", kData + "encrypted.xls", "パスワード"},
      {"CSV saved as .xls", write("csv.xls", "日付,開始\r\n2026/07/17,09:30\r\n"), "Excel ブック（.xls）ではありません"},
      {"web page saved as .xls", write("page.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>"),
       "Excel ブック（.xls）ではありません"},
      {"xlsx named .xls", write("zip.xls", zip_bytes(book(sheet_xml("")))), ".xlsx"},
      {"truncated", write("cut.xls", good.substr(0, 3000)), "壊れている"},
      {"empty file", write("empty.xls", ""), "ではありません"},
  };
  for (const auto& c : cases) {
    std::string message = failure(c.path);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
}

}  // namespace
}  // namespace sorune
