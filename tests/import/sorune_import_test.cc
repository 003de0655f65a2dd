/*
 * Checks how exported appointment lists, as CSV text or workbooks, become appointment records
 * under a clinic's JSON configuration. The mapping rules are tried on rows held in memory, while
 * encodings, file types and configuration folders are tried on files written to a temporary
 * directory. Results are mostly compared as text, one "|"-separated line for each record, so a
 * value that lands in the wrong field shows up as well as a wrong value. The last test joins the
 * steps, reading an example export with a configuration that ships with the program.
 */
#include "import/sorune_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "common/text.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

using test_util::ScopedEnv;
using test_util::TempDir;

// Builds a configuration straight from JSON text, without the file that load_config needs. Keys
// left out take their defaults, so the encoding is "utf-8-sig" unless a test sets it.
ImportConfig cfg(const char* json_text) { return ImportConfig::from_json(Json::parse(json_text)); }

// All fourteen fields in export order, "|"-separated.
std::string line(const AppointmentRecord& r) {
  std::string out;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    // The separator goes before every field but the first, so a record always has thirteen bars
    // and empty fields keep their place. In "|09:00||||右||||||||" the date is empty, the start
    // comes second and the name sixth.
    if (i) out += '|';
    out += r.fields[i];
  }
  return out;
}

std::vector<std::string> lines(const std::vector<AppointmentRecord>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(line(r));
  return out;
}

std::string data_file(const std::string& name) {
  return files::join(files::join(SORUNE_SOURCE_DIR, "tests/import/data"), name);
}

// With several wanted texts, the first row holding at least two different ones is the header; with
// a single wanted text, one match is enough. Blank wanted texts do not count. The result 0 means
// either that row 0 matched or that nothing did, so callers cannot tell the two apart.
TEST(HeaderOffsetTest, FindsTheHeaderRow) {
  struct Case {
    const char* what;
    Rows rows;
    std::vector<std::string> wanted;
    std::size_t want;
  };
  // Thirty title rows put the real header at index 30, the first position beyond the search limit.
  Rows late(30, Row{"予約一覧"});
  late.push_back({"日付", "開始"});
  const Case cases[] = {
      {"title and date lines above", {{"予約一覧"}, {"2026/07/06", ""}, {"日付", "開始", "氏名"}, {"x"}},
       {"日付", "開始", "氏名"}, 2},
      {"one wanted text of several is not enough", {{"開始"}, {"日付", "x"}, {"x", "開始", "日付"}},
       {"日付", "開始", "氏名"}, 2},
      {"the same text twice counts once", {{"日付", "日付"}, {"開始", "日付"}}, {"日付", "開始"}, 1},
      {"one configured column", {{"x"}, {"y", "開始"}, {"開始"}}, {"開始"}, 1},
      {"spaces around cells and wanted texts", {{"x"}, {" 日付 ", "\u3000開始"}}, {"日付 ", " 開始"}, 1},
      {"nothing wanted", {{"x"}, {"開始", "日付"}}, {"", " "}, 0},
      {"not within the first 30 rows", late, {"日付", "開始"}, 0},
      {"no rows", {}, {"日付"}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::_header_offset(c.rows, c.wanted), c.want) << c.what;
  }
}

TEST(RowsToRecordsTest, MapsEveryField) {
  const ImportConfig config = cfg(R"({
    "columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "区分": "区分", "患者No": "番号",
                "氏名": "氏名", "性別": "性別", "年齢": "年齢", "スタッフ": "担当", "チェア": "台",
                "処置名": "処置", "主訴": "主訴", "特記事項": "備考", "要注意": "注意", "メモ": ""},
    "chair_map": {"U1": "Dr1"}, "gender_map": {"M": "男"}})");
  // Row 0 is a title, so the header is found at index 1 and eight data rows follow. The empty row
  // and the two whose start is blank, one of them holding only an ideographic space, are dropped,
  // which leaves five records.
  const Rows rows = {
      {"予約一覧", "2026/07/06"},
      {"日付", "開始", "終了", "区分", "番号", "氏名", "性別", "年齢", "担当", "台", "処置", "主訴", "備考", "注意"},
      {" 2026/7/6 ", "9:0", "10時30分", "初診", " 0012 ", "山田\u3000花子\u3000", "M", "45歳", "院長", "U1", "抜歯",
       "痛い", "メモ", "要"},
      {"R8.7.7", "09:30:00", "", "", "", "", "F", "４５才", "", "u1", "", "", "", "", "列の外"},
      {"Ｕ1 の日", "9:00", "9:30", "", "", "", "", "", "", "Ｕ1"},
      {"来週", "9:00"},
      {},
      {"", "900", "x"},
      {"2026/7/8", ""},
      {"2026/7/8", "\u3000"},
  };
  // Values that can be read are normalised: "9:0" gives 09:00, "09:30:00" loses its seconds, and
  // 2026 is written as year 8 of 令和. Others pass through as they are, such as "来週" or "900". The
  // maps need an exact key, so "F", "u1" and the full-width "Ｕ1" stay unmapped. Leading zeros in
  // the patient number are kept, and the extra cell beyond the header is ignored.
  EXPECT_EQ(lines(internal::_rows_to_records(rows, config)),
            (std::vector<std::string>{
                "令和8.07.06|09:00|10:30|初診|0012|山田 花子|男|45|院長|Dr1|抜歯|痛い|メモ|要",
                "令和8.07.07|09:30|||||F|４５||u1||||",
                "Ｕ1 の日|09:00|09:30|||||||Ｕ1||||",
                "来週|09:00||||||||||||",
                "|900|x|||||||||||",
            }));
}

TEST(RowsToRecordsTest, HeaderTextsAreExact) {
  // Two columns with one header text: the rightmost is read, and a row too
  // short to reach it has no value there.
  const ImportConfig config = cfg(R"({"columns": {"開始": "開始", "氏名": "氏名"}})");
  const Rows dup = {{"氏名", "開始", "氏名"}, {"左", "9:00", "右"}, {"左", "9:30"}};
  EXPECT_EQ(lines(internal::_rows_to_records(dup, config)),
            (std::vector<std::string>{"|09:00||||右||||||||", "|09:30||||||||||||"}));

  // Spaces around a header cell: the row is found as the header, but the
  // column is found only under its exact text.
  const Rows spaced = {{"予約一覧"}, {" 開始", "氏名 "}, {"9:00", "山田"}};
  EXPECT_EQ(internal::_header_offset(spaced, {"開始", "氏名"}), 1u);
  EXPECT_TRUE(internal::_rows_to_records(spaced, config).empty());
  // Writing the same spaces into the configuration makes both columns match, which shows that the
  // exact header text, and not the row search, decided the empty result above.
  EXPECT_EQ(lines(internal::_rows_to_records(spaced, cfg(R"({"columns": {"開始": " 開始", "氏名": "氏名 "}})"))),
            (std::vector<std::string>{"|09:00||||山田||||||||"}));

  // No configured header in the first rows: row 0 is the header, no field
  // is found, and every row lacks a start.
  const Rows headless = {{"9:00", "山田"}, {"9:30", "佐藤"}};
  EXPECT_TRUE(internal::_rows_to_records(headless, config).empty());
  EXPECT_TRUE(internal::_rows_to_records({}, config).empty());
}

TEST(RowsToRecordsTest, SkipStatusIsContainment) {
  // The empty entry in skip_status has to be ignored. Every text contains the empty text, so
  // honouring it would drop every row.
  const ImportConfig config =
      cfg(R"({"columns": {"開始": "開始", "区分": "区分", "状態": "状態"}, "skip_status": ["キャンセル", ""]})");
  struct Case {
    const char* category;
    const char* status;
    bool kept;
  };
  const Case cases[] = {
      {"再診", "来院予定", true},
      {"再診", "患者都合キャンセル済", false},
      {"キャンセル", "", false},           // an empty status falls back to the category
      {"キャンセル", "来院予定", true},    // a status of its own wins
      {"初診", "\u3000", true},            // blank after trimming: the category again
      {"当日キャンセル", "\u3000", false},
  };
  for (const Case& c : cases) {
    const Rows rows = {{"開始", "区分", "状態"}, {"9:00", c.category, c.status}};
    auto recs = internal::_rows_to_records(rows, config);
    // ASSERT ends the test here if the count is wrong, so recs[0] below is never read from an
    // empty result.
    ASSERT_EQ(recs.size(), c.kept ? 1u : 0u) << c.category << "/" << c.status;
    if (c.kept) {
      EXPECT_EQ(recs[0][Field::kCategory], c.category);
    }
  }
  // A single text stands for a list of one.
  const ImportConfig single = cfg(R"({"columns": {"開始": "開始", "状態": "状態"}, "skip_status": "無断"})");
  EXPECT_TRUE(internal::_rows_to_records({{"開始", "状態"}, {"9:00", "無断キャンセル"}}, single).empty());
}

TEST(RowsToRecordsTest, TimeRangeColumn) {
  const ImportConfig config = cfg(R"({"columns": {"時間帯": "時間", "開始": "開始", "終了": "終了"}})");
  struct Case {
    const char* range;
    const char* start;
    const char* end;
  };
  // With no separator the whole text becomes the start and the end stays empty, as with "午前". Each
  // side is normalised by itself: "9時30分" becomes 09:30, while "9時" has no minutes and is left
  // alone.
  const Case cases[] = {
      {"9:00-9:30", "09:00", "09:30"},
      {" 9:00 ～ 9:30 ", "09:00", "09:30"},
      {"9時～9時30分", "9時", "09:30"},
      {"9:00—9:30", "09:00", "09:30"},
      {"9:00−9:30", "09:00", "09:30"},
      {"09:00〜09:30", "09:00", ""},  // the wave dash is no range separator
      {"午前", "午前", ""},
  };
  for (const Case& c : cases) {
    // The start and end columns are not consulted once a range is configured.
    const Rows rows = {{"時間", "開始", "終了"}, {c.range, "11:00", "12:00"}};
    auto recs = internal::_rows_to_records(rows, config);
    ASSERT_EQ(recs.size(), 1u) << c.range;
    EXPECT_EQ(recs[0][Field::kStart], c.start) << c.range;
    EXPECT_EQ(recs[0][Field::kEnd], c.end) << c.range;
  }
  // An empty range drops the row even though the start column holds 11:00, because there is no
  // fallback to that column.
  EXPECT_TRUE(internal::_rows_to_records({{"時間", "開始"}, {"", "11:00"}}, config).empty());
}

TEST(ReadCsvTest, Encodings) {
  TempDir tmp;
  const ImportConfig base = cfg(R"({"columns": {"予約日": "日付", "開始": "開始"}})");
  // "日付,開始" and a row in cp932, and the same text in UTF-8 and UTF-16.
  const std::string cp932 = "\x93\xfa\x95\x74,\x8a\x4a\x8e\x6e\r\n2026/7/6,9:00\r\n";
  const std::string utf8 = "日付,開始\r\n2026/7/6,9:00\r\n";
  std::string utf16le_bom = "\xFF\xFE";
  // Writes each character low byte first, to agree with the FF FE mark: "日" is U+65E5 and becomes
  // E5 65. Two bytes are enough only because the text has no character above U+FFFF, which would
  // need a surrogate pair.
  for (char32_t cp : text::to_u32(utf8)) {
    utf16le_bom += static_cast<char>(cp & 0xFF);
    utf16le_bom += static_cast<char>(cp >> 8);
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;
  };
  // "utf-8-sig" has to accept a file with or without the mark. The tab-separated case sets no
  // delimiter in its configuration, so the reader has to recognise it from the content.
  const Case cases[] = {
      {"cp932", cp932, "cp932"},
      {"shift_jis label", cp932, "shift_jis"},
      {"utf-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, "utf-8-sig"},
      {"utf-8 without one", utf8, "utf-8-sig"},
      {"utf-16 with a byte-order mark", utf16le_bom, "utf-16"},
      {"tab-separated", "日付\t開始\n2026/7/6\t9:00\n", "utf-8"},
  };
  for (const Case& c : cases) {
    const std::string path = tmp.sub("in.csv");
    files::write_all(path, c.bytes);
    ImportConfig config = base;
    config.encoding = c.encoding;
    // The date is the sensitive part of this check. A byte-order mark left in front of the first
    // header would stop "日付" from matching and leave the date field empty.
    EXPECT_EQ(lines(read_csv(path, config)), (std::vector<std::string>{"令和8.07.06|09:00||||||||||||"}))
        << c.what;
  }
}

TEST(ReadCsvTest, WrongOrUnknownEncodingIsAClearFailure) {
  TempDir tmp;
  const std::string path = tmp.sub("in.csv");
  files::write_all(path, "\x93\xfa\x95\x74,\x8a\x4a\x8e\x6e\r\n2026/7/6,9:00\r\n");  // cp932
  ImportConfig config = cfg(R"({"columns": {"予約日": "日付", "開始": "開始"}})");

  // Read as UTF-8 the header turns into replacement characters and nothing
  // is found: that is reported instead of an empty appointment book.
  try {
    // The configuration names no encoding, so the default "utf-8-sig" is applied to cp932 bytes.
    read_csv(path, config);
    FAIL() << "no failure";
  } catch (const ReadError& e) {
    // The message has to name the encoding that was tried, since that is the setting the user must
    // change.
    EXPECT_NE(std::string(e.what()).find("文字コード「utf-8-sig」"), std::string::npos) << e.what();
  }

  // An unknown label is a fault in the configuration and gives ValueError, unlike the ReadError
  // for content that does not fit a known encoding.
  config.encoding = "shift-jis-2004x";
  try {
    read_csv(path, config);
    FAIL() << "no failure";
  } catch (const ValueError& e) {
    EXPECT_NE(std::string(e.what()).find("shift-jis-2004x"), std::string::npos) << e.what();
  }

  // A correctly decoded file without matching headers is just empty.
  files::write_all(path, "氏名,電話\r\n山田,0000\r\n");
  config.encoding = "utf-8-sig";
  EXPECT_TRUE(read_csv(path, config).empty());

  // Failures of the CSV rules pass through unchanged.
  files::write_all(path, "日付,開始\r2026/7/6,9:00\n");
  // The lone carriage return after the header, with more text following it, breaks the CSV rules.
  // The missing file below must stay a FileError and not turn into a ReadError.
  EXPECT_THROW(read_csv(path, config), ReadError);
  EXPECT_THROW(read_csv(tmp.sub("missing.csv"), config), FileError);
}

TEST(ReadAnyTest, WorkbooksByExtension) {
  // The workbook has a title row, then typed date, time and number cells
  // (see data/make_workbooks.py).
  const ImportConfig config = cfg(R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了",
      "患者No": "患者ID", "氏名": "名前", "チェア": "チェア", "処置名": "内容"}, "chair_map": {"U1": "Dr1"}})");
  // Typed cells have to give the same text as a CSV would: the date cell comes out in era form and
  // the number cell as plain "123". U2 has no entry in chair_map and stays as it is.
  const std::vector<std::string> want = {
      "令和8.07.06|09:30|10:00||123|山田 花子||||Dr1|根管治療|||",
      "令和8.07.06|10:00|10:30||456|佐藤 一郎||||U2|SRP|||",
  };
  EXPECT_EQ(lines(read_any(data_file("予約一覧.xlsx"), config)), want);

  TempDir tmp;
  // The copy has an upper-case extension, so the same records come back only if the extension is
  // compared without regard to case.
  std::filesystem::copy_file(files::to_path(data_file("予約一覧.xlsx")), files::to_path(tmp.sub("予約.XLSM")));
  EXPECT_EQ(lines(read_any(tmp.sub("予約.XLSM"), config)), want);

  // A CSV saved under a workbook extension is no workbook.
  files::write_all(tmp.sub("予約.xls"), "日付,開始\n2026/7/6,9:00\n");
  // The extension alone chooses the reader, and a failed workbook is not tried again as CSV.
  EXPECT_THROW(read_any(tmp.sub("予約.xls"), config), ReadError);
  // Any other extension is read as CSV.
  files::write_all(tmp.sub("予約.txt"), "日付,開始\n2026/7/6,9:00\n");
  EXPECT_EQ(read_any(tmp.sub("予約.txt"), config).size(), 1u);
}

TEST(ConfigTest, LoadConfig) {
  TempDir tmp;
  const std::string path = tmp.sub("c.json");
  struct Bad {
    const char* what;
    std::string text;
  };
  // Every kind of bad content gives the same ValueError, so a caller needs one handler for all of
  // them. A byte-order mark is refused here, although read_csv accepts one under "utf-8-sig".
  const Bad bad[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\"name\": \"x\"}"},
      {"syntax error", "{\"name\": \"x\",}"},
      {"not an object", "[1, 2]"},
      {"columns as a list", R"({"columns": ["日付"]})"},
      {"a header as a boolean", R"({"columns": {"開始": true}})"},
      {"chair_map as a text", R"({"chair_map": "U1"})"},
      {"skip_status as an object", R"({"skip_status": {"a": "b"}})"},
      {"invalid UTF-8", "{\"name\": \"\xFF\"}"},
  };
  for (const Bad& b : bad) {
    files::write_all(path, b.text);
    EXPECT_THROW(load_config(path), ValueError) << b.what;
  }
  EXPECT_THROW(load_config(tmp.sub("missing.json")), FileError);

  files::write_all(path, "{}");
  ImportConfig empty = load_config(path);
  EXPECT_FALSE(empty.name);
  EXPECT_EQ(empty.encoding, "utf-8-sig");
  EXPECT_TRUE(empty.columns.empty() && empty.chair_map.empty() && empty.gender_map.empty() &&
              empty.skip_status.empty());

  // Loose values are tolerated: the number 1 becomes the text "1", a null encoding means the
  // default, a null header means no column, and a null in skip_status is left out. The unknown key
  // is ignored whatever its value.
  files::write_all(path, R"({"name": "X社", "encoding": null, "説明": [1, {}],
      "columns": {"患者No": 1, "氏名": null, "開始": "開始"}, "skip_status": ["a", null, 2]})");
  ImportConfig odd = load_config(path);
  EXPECT_EQ(odd.name, "X社");
  EXPECT_EQ(odd.encoding, "utf-8-sig");
  EXPECT_EQ(odd.column("患者No"), "1");
  EXPECT_EQ(odd.column("氏名"), "");
  EXPECT_EQ(odd.column("開始"), "開始");
  EXPECT_EQ(odd.skip_status, (std::vector<std::string>{"a", "2"}));
}

TEST(ConfigTest, ListConfigs) {
  TempDir tmp;
  const std::string dir = tmp.sub("取り込み設定");
  // A missing folder gives an empty list and not an error, so listing works before any
  // configuration has been saved.
  EXPECT_TRUE(list_configs(dir).empty());  // no folder yet

  std::filesystem::create_directories(files::to_path(dir));
  auto put = [&](const std::string& name, const std::string& text) { files::write_all(files::join(dir, name), text); };
  put("b.json", R"({"name": "B社"})");
  put("a.JSON", R"({"encoding": "cp932"})");
  put("_c.json", "\xEF\xBB\xBF{\"name\": \"BOM付き\"}");
  put("d.json", "{");
  put("e.json", R"(["配列"])");
  put("Z.json", R"({"name": 5})");
  put("設定.json", R"({"name": "日本語"})");
  put("f.txt", R"({"name": "F"})");
  // A folder can carry the .json extension too. Like f.txt, it must not be listed.
  std::filesystem::create_directories(files::to_path(files::join(dir, "g.json")));

  std::vector<std::pair<std::string, std::string>> want;
  // The order follows the file names by byte value, so "Z" comes before "_" and "_" before "a",
  // whatever the shown names are. A file without a usable name, or one that cannot be loaded, such
  // as "_c.json" with its byte-order mark, is still listed, under its file name.
  for (auto [shown, name] : std::vector<std::pair<std::string, std::string>>{
           {"5", "Z.json"}, {"_c.json", "_c.json"}, {"a.JSON", "a.JSON"}, {"B社", "b.json"},
           {"d.json", "d.json"}, {"e.json", "e.json"}, {"日本語", "設定.json"}}) {
    want.emplace_back(shown, files::join(dir, name));
  }
  EXPECT_EQ(list_configs(dir), want);
}

TEST(ConfigTest, ConfigDirIsInTheDataFolder) {
  TempDir home;
  // SORUNE_HOME has to be set before the first CONFIG_DIR() call below, so that the test works in
  // the temporary home and not in the user's own data folder.
  ScopedEnv env("SORUNE_HOME", home.str());
  const std::string dir = files::join(files::join(home.str(), "sorune"), "取り込み設定");
  EXPECT_EQ(CONFIG_DIR(), dir);
  EXPECT_TRUE(list_configs().empty());
  // The folder is created only now, because CONFIG_DIR() has to return its path, and
  // list_configs() an empty list, while it does not exist.
  std::filesystem::create_directories(files::to_path(dir));
  files::write_all(files::join(dir, "x.json"), R"({"name": "X"})");
  EXPECT_EQ(list_configs(), (std::vector<std::pair<std::string, std::string>>{{"X", files::join(dir, "x.json")}}));
}

TEST(ShippedConfigTest, ReadyMadeConfigurationReadsItsExampleExport) {
  const std::string dir = files::join(SORUNE_SOURCE_DIR, "resources/取り込み設定");
  auto listed = list_configs(dir);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, "サンプル（他社システム）");
  EXPECT_EQ(files::file_name(listed[0].second), "_サンプル_他社システム.json");
  EXPECT_EQ(listed[1].first, "ハクモクレン予約帳");

  // The sample must load too: clinics copy it as their starting point.
  ImportConfig sample = load_config(listed[0].second);
  EXPECT_EQ(sample.encoding, "cp932");
  // A configured time range takes over from the start and end columns, so the sample has to leave
  // it empty for its own "開始" and "終了" headers to be read.
  EXPECT_EQ(sample.column("時間帯"), "");
  // Each output field needs a header in the sample, since a field without one would be imported
  // blank by a clinic that copies the file.
  for (std::string_view field : OUT_FIELDS) {
    EXPECT_NE(sample.column(field), "") << field;
  }

  // The example export (cp932, title lines above the header, ranges with
  // "～", two cancelled rows) read with the shipped configuration.
  ImportConfig config = load_config(listed[1].second);
  // The five lines are the whole expected result, so a cancelled row that slips through fails the
  // comparison. Patient numbers such as 000123 keep their leading zeros.
  EXPECT_EQ(lines(read_any(data_file("ハクモクレン予約帳_予約一覧.csv"), config)),
            (std::vector<std::string>{
                "令和8.07.06|09:00|09:30|再診|000123|山田 花子|女|45|院長|Dr1|根管治療|右下の奥歯が痛い||",
                "令和8.07.06|09:00|10:00|再診|000456|佐藤 一郎|男|62|鈴木|DH1|SRP||前回、出血多め|",
                "令和8.07.06|10:00|10:30|初診|001011|伊藤 健太|男|35|TC|カウンセリング1|カウンセリング|歯並びの相談||",
                "令和8.07.06|10:30|11:30|再診|001213|渡辺 恵子|女|71|院長|Dr1|抜歯||抗凝固薬を服用中|要注意",
                "令和8.07.07|15:00|15:30|再診|001415|中村 翔|男|29|田中|DH7|定期検診|||",
            }));
}

}  // namespace
}  // namespace sorune
