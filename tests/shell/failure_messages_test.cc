// Broken files of every kind run through the shipped commands, as a user
// (or a fuzzer) would feed them: broken JSON as an import configuration and
// as the clinic settings, broken PDFs, broken workbooks. Whatever the file
// held, what the command prints is valid UTF-8, and the failure's message
// opens with the Japanese explanation and stays short.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/safe_text.h"
#include "common/text.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/shell_line.h"
#include "tests/fixtures/stored_zip.h"

namespace sorune {
namespace {

std::string source(const std::string& rel) { return files::read_all(files::join(SORUNE_SOURCE_DIR, rel)); }

const std::string kSettingsLine = "医院設定.json の読み込みに失敗したため初期値で動作します: ";

struct Outcome {
  int status = -1;
  std::string out, err;
};

bool is_japanese(char32_t cp) {
  return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFF9F);
}

// A message a person can read: valid UTF-8, the Japanese explanation first
// (a Japanese character among its first ten, so "PDFとして…" and "Excel
// ブック…" count and a library's English sentence does not), and shorter
// than the cap, so nothing of it was cut off.
void expect_readable(const std::string& message) {
  ASSERT_TRUE(safe_text::is_valid_utf8(message)) << safe_text::quote(message, 0);
  const std::u32string cps = text::to_u32(message);
  std::size_t first = 0;
  while (first < cps.size() && !is_japanese(cps[first])) ++first;
  EXPECT_LT(first, 10u) << message;
  EXPECT_LT(cps.size(), safe_text::MESSAGE_LIMIT) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

// The message of a command's failure line
// "{command}: {context} / … / {Kind}: {message}\n".
std::string message_of(const std::string& err) {
  std::size_t at = std::string::npos;
  for (const char* kind : {"ReadError: ", "ValueError: ", "FileError: "}) {
    const std::size_t k = err.find(kind);
    if (k != std::string::npos && (at == std::string::npos || k < at)) at = k;
  }
  if (at == std::string::npos) {
    ADD_FAILURE() << "no failure kind in: " << safe_text::quote(err, 0);
    return "";
  }
  std::string m = err.substr(err.find(": ", at) + 2);
  if (!m.empty() && m.back() == '\n') m.pop_back();
  return m;
}

// A workbook of one sheet whose parts are given as bytes.
std::string xlsx(const std::string& sheet, const std::string& sheet_target = "worksheets/sheet1.xml") {
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  return fixtures::stored_zip({
      {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rels +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rels +
                              "\"><sheets><sheet name=\"一覧\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rels +
                                         "/worksheet\" Target=\"" + sheet_target + "\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
  });
}

std::string sheet(const std::string& data, const std::string& declaration = "<?xml version=\"1.0\"?>") {
  return declaration + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         data + "</sheetData></worksheet>";
}

class FailureMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(files::to_path(data_dir_ + "/取り込み設定"));
    files::write_all(dir_.sub("list.pdf"), source("resources/sample/予約一覧_サンプル.pdf"));
    files::write_all(dir_.sub("list.csv"), source("tests/import/data/ハクモクレン予約帳_予約一覧.csv"));
  }

  Outcome run(const char* command, const std::vector<std::string>& args) {
    std::string line = "\"" + std::string(command) + "\"";
    for (const std::string& a : args) line += " \"" + dir_.sub(a) + "\"";
    line += " > \"" + dir_.sub("stdout.txt") + "\" 2> \"" + dir_.sub("stderr.txt") + "\"";
    Outcome o;
    o.status = test_util::run_shell(line);
    o.out = files::read_all(dir_.sub("stdout.txt"));
    o.err = files::read_all(dir_.sub("stderr.txt"));
    return o;
  }

  // A failed run: status 1, nothing but valid UTF-8 on either stream, and a
  // readable message on standard error. Returns the message.
  std::string failed(const Outcome& o) {
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_TRUE(safe_text::is_valid_utf8(o.out)) << safe_text::quote(o.out, 0);
    EXPECT_TRUE(safe_text::is_valid_utf8(o.err)) << safe_text::quote(o.err, 0);
    const std::string m = message_of(o.err);
    expect_readable(m);
    return m;
  }

  test_util::TempDir dir_;
  test_util::ScopedEnv home_{"SORUNE_HOME", dir_.sub("home")};
  const std::string data_dir_ = dir_.sub("home") + "/sorune";
};

// JSON that is no longer JSON, or JSON of the wrong shape. The issue's own
// example comes first: a name holding the byte FF.
struct JsonCase {
  const char* what;
  std::string bytes;
  bool syntax;  // a JSON mistake (rather than a wrong shape)
};

std::vector<JsonCase> broken_json() {
  const std::string shipped = source("resources/取り込み設定/ハクモクレン予約帳.json");
  std::string sjis;  // the shipped configuration as an editor might save it: Shift_JIS
  for (char c : shipped) sjis += (static_cast<unsigned char>(c) >= 0x80) ? '\x82' : c;
  return {
      {"a byte FF in a text", "{\"name\": \"\xFF\"}", true},
      {"a Shift_JIS file", sjis, true},
      {"bytes only", std::string(10000, '\xFF'), true},
      {"cut in the middle", shipped.substr(0, shipped.size() / 2), true},
      {"cut inside a text", "{\"name\": \"ハクモ", true},
      {"a line break inside a text", "{\"name\": \"a\nb\"}", true},
      {"a trailing comma", "{\"name\": \"a\",}", true},
      {"a huge number", "{\"slot_min\": 1e999}", true},
      {"empty", "", true},
      {"a list at the top", "[1, 2]", false},
      {"a number at the top", "42", false},
  };
}

TEST_F(FailureMessagesTest, BrokenImportConfigurationsThroughSoruneImport) {
  std::vector<JsonCase> cases = broken_json();
  cases.push_back({"name as a list", "{\"name\": [\"\xE3\x81\x82\", 1]}", false});
  cases.push_back({"columns as a list", "{\"columns\": [\"予約日\"]}", false});
  cases.push_back({"chair_map as a text", "{\"chair_map\": \"DH1\"}", false});
  cases.push_back({"a value of 5000 characters", "{\"columns\": {\"予約日\": [\"" + std::string(5000, 'x') + "\"]}}", false});
  cases.push_back({"a byte-order mark", "\xEF\xBB\xBF{\"name\": \"a\"}", false});
  cases.push_back({"an encoding label of 5000 characters", "{\"encoding\": \"" + std::string(5000, 'x') + "\"}", false});
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.what);
    files::write_all(dir_.sub("config.json"), c.bytes);
    const Outcome o = run(SORUNE_IMPORT_CMD, {"list.csv", "config.json"});
    const std::string m = failed(o);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(m.find("取り込み設定"), 0u) << m;
    // A JSON mistake says where it is and what to do about the file.
    if (c.syntax) {
      EXPECT_NE(m.find("「取り込み設定」フォルダのこのファイル"), std::string::npos) << m;
    }
  }
}

// A settings file that cannot be used leaves one line on standard output
// and the defaults apply: miora still prints its whole report after it.
TEST_F(FailureMessagesTest, BrokenSettingsFileThroughMiora) {
  const Outcome plain = run(SORUNE_MIORA, {"list.pdf"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_FALSE(plain.out.empty());
  for (const JsonCase& c : broken_json()) {
    SCOPED_TRACE(c.what);
    files::write_all(data_dir_ + "/医院設定.json", c.bytes);
    const Outcome o = run(SORUNE_MIORA, {"list.pdf"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(safe_text::is_valid_utf8(o.out)) << safe_text::quote(o.out.substr(0, 400), 0);
    ASSERT_EQ(o.out.rfind(kSettingsLine, 0), 0u) << o.out.substr(0, 400);
    const std::size_t end = o.out.find('\n');
    const std::string m = o.out.substr(kSettingsLine.size(), end - kSettingsLine.size());
    expect_readable(m);
    EXPECT_EQ(m.find("医院設定.json "), 0u) << m;
    EXPECT_NE(m.find("「sorune設定画面.html」"), std::string::npos) << m;
    EXPECT_EQ(o.out.substr(end + 1), plain.out);
  }
  // So do values of the wrong type or shape, those inside a check's
  // options and clock times included: the line names the key.
  struct Bad {
    const char* file;
    const char* key;
  } bad_values[] = {{R"({"slot_min": "abc"})", "slot_min"},
                    {R"({"chair_groups": [{"role": "DH"}]})", "chair_groups"},
                    {R"({"open_hours": "あ"})", "open_hours"},
                    {R"({"counseling_rooms": null})", "counseling_rooms"},
                    {R"({"open_hours": [["9時", "18:00"]]})", "open_hours"},
                    {R"({"chair_buffer": {"enabled": true, "minutes": "abc"}})", "chair_buffer.minutes"},
                    {R"({"treatment_minutes": {"enabled": true, "rules": "SC 30"}})", "treatment_minutes.rules"}};
  for (const Bad& bad : bad_values) {
    SCOPED_TRACE(bad.file);
    files::write_all(data_dir_ + "/医院設定.json", bad.file);
    const Outcome o = run(SORUNE_MIORA, {"list.pdf"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.out.rfind(kSettingsLine, 0), 0u) << o.out.substr(0, 400);
    const std::size_t end = o.out.find('\n');
    const std::string m = o.out.substr(kSettingsLine.size(), end - kSettingsLine.size());
    EXPECT_EQ(m.find(std::string("設定「") + bad.key + "」"), 0u) << m;
    EXPECT_EQ(o.out.substr(end + 1), plain.out);
  }
}

TEST_F(FailureMessagesTest, BrokenPdfsThroughMioraAndParseShift) {
  const std::string pdf = source("resources/sample/予約一覧_サンプル.pdf");
  const std::string shift = source("resources/sample/勤務予定表_サンプル.pdf");
  std::string scrambled = pdf;
  for (std::size_t i = scrambled.size() / 4; i < scrambled.size(); i += 7) scrambled[i] = '\xFF';
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"bytes only", std::string(4096, '\xFF')},
      {"a text file", "予約一覧\n令和8.07.06,9:00\n"},
      {"a header and raw bytes", "%PDF-1.4\n\xFF\xFE\x80\x81 obj <</Type /Catalog \xC3>>\n%%EOF\n"},
      {"an object of raw bytes", "%PDF-1.4\n1 0 obj\n\xFF\xFE\xFD\xFC\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n"},
      {"cut in half", pdf.substr(0, pdf.size() / 2)},
      {"a shift schedule cut in half", shift.substr(0, shift.size() / 2)},
      {"scrambled after the first quarter", scrambled},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    files::write_all(dir_.sub("broken.pdf"), bytes);
    const Outcome as_list = run(SORUNE_MIORA, {"broken.pdf"});
    if (as_list.status == 0) {
      // MuPDF mends some damage; a mended file must read cleanly.
      EXPECT_TRUE(safe_text::is_valid_utf8(as_list.out));
    } else {
      failed(as_list);
    }
    const Outcome as_shift = run(SORUNE_PARSE_SHIFT, {"broken.pdf"});
    if (as_shift.status != 0) failed(as_shift);
  }
}

TEST_F(FailureMessagesTest, BrokenWorkbooksThroughReportHtml) {
  files::write_all(data_dir_ + "/取り込み設定/ハクモクレン予約帳.json", source("resources/取り込み設定/ハクモクレン予約帳.json"));
  const std::string good = xlsx(sheet("<row><c t=\"inlineStr\"><is><t>予約日</t></is></c></row>"));
  std::string bad_crc = good;
  bad_crc[bad_crc.find("予約日")] = 'x';
  const std::string real = source("tests/import/data/予約一覧.xlsx");
  const std::string xls = source("tests/import/data/cells_1900.xls");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bytes.xlsx", std::string(4096, '\xFF')},
      {"empty.xlsx", ""},
      {"half.xlsx", real.substr(0, real.size() / 2)},
      {"crc.xlsx", bad_crc},
      {"raw_bytes_in_xml.xlsx", xlsx(sheet("<row><c t=\"inlineStr\"><is><t>\xFF\xFE\x82\xA0</t></is></c></row>"))},
      {"raw_bytes_in_tag.xlsx", xlsx(sheet("<row><c\xFF r=\"A1\"/></row>"))},
      {"unknown_encoding.xlsx", xlsx(sheet("<row/>", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"))},
      {"cut_xml.xlsx", xlsx(sheet("<row><c><v>1</v>").substr(0, 120))},
      {"long_part_name.xlsx", xlsx(sheet(""), "worksheets/" + std::string(3000, 'x') + ".xml")},
      {"bad_cell_ref.xlsx", xlsx(sheet("<row><c r=\"" + std::string(3000, 'Z') + "1\"><v>1</v></c></row>"))},
      {"bad_string_index.xlsx", xlsx(sheet("<row><c t=\"s\"><v>" + std::string(3000, '9') + "</v></c></row>"))},
      {"csv.xlsx", "日付,開始\n2026/07/17,09:30\n"},
      {"bytes.xls", std::string(4096, '\xFF')},
      {"csv.xls", "日付,開始\n2026/07/17,09:30\n"},
      {"half.xls", xls.substr(0, xls.size() / 2)},
      {"web_page.xls", "<html><body>\xFF\xFE</body></html>"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    files::write_all(dir_.sub(name), bytes);
    failed(run(SORUNE_REPORT_HTML, {name, "out.html"}));
    EXPECT_FALSE(files::exists(dir_.sub("out.html")));
  }
}

}  // namespace
}  // namespace sorune
