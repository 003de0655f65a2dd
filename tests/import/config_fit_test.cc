// How an import configuration fits an export: the header row its reader
// would take, the columns it names that are not there, and why a
// configuration could not be matched at all.
#include "import/config_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "import/sorune_import.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

using test_util::TempDir;

// Paths start at the source tree given at build time, so the tests find their data whatever
// directory they run from.
std::string data_file(const std::string& name) {
  return files::join(files::join(SORUNE_SOURCE_DIR, "tests/import/data"), name);
}

// The header stands in row 2, counted from 0, below a title and a date. The configuration names
// four of its texts. The fifth field maps to "", which counts as naming no column, so it is never
// reported as missing.
const char* kListCsv = "予約一覧\n2026/07/06\n日付,開始,終了,名前\n2026/07/06,9:00,9:30,山田\n";
const char* kListConfig = R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "氏名": "名前", "時間帯": ""}})";

TEST(FitConfigTest, EveryNamedColumnMustStandInTheHeaderRow) {
  struct Case {
    const char* what;
    std::string file;    // a file of tests/import/data, or "" for `bytes`
    std::string bytes;   // written as 予約.csv
    std::string config;  // the configuration file's text
    std::vector<std::string> missing;
    std::string problem;  // a part of it; "" for none
    // A grid expects no missing columns even though its configuration names some that the file
    // lacks.
    bool grid = false;
    // The header row as read, joined by "|", and the encoding it was read
    // with ("?" after a guessed one); "-" leaves them unchecked.
    std::string header = "-";
    // The unchecked mark is "-" and not "", because "" is itself an expected value: a workbook has
    // no text encoding and a grid keeps no header.
    std::string encoding = "-";
  };
  // Thirty title rows push the real header to row 30, just past the rows that are searched. Row 0
  // is then taken as the header, and both named columns count as missing.
  std::string title_lines;
  for (int i = 0; i < 30; ++i) title_lines += "予約一覧\n";
  const std::string shipped = files::read_all(files::join(SORUNE_SOURCE_DIR, "resources/取り込み設定/ハクモクレン予約帳.json"));
  std::string shipped_utf8 = shipped;
  // The search text is seven characters with its quotes, hence the 7. The shipped configuration
  // must contain it: otherwise find gives npos and replace throws out_of_range before any case
  // runs.
  shipped_utf8.replace(shipped_utf8.find("\"cp932\""), 7, "\"utf-8-sig\"");
  const std::string workbook_config =
      R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "患者No": "患者ID", "氏名": "名前"}})";
  // Cases that stop early take the defaults: no grid, header and encoding unchecked. In the case
  // of two named texts, the row 日付,開始,終了,名前 holds only 日付 of the pair 日付 and 時刻. One match is too
  // few, so the title row becomes the header and 日付 is reported too, although the file has it.
  const std::vector<Case> cases = {
      {"the header under a title and a date line", "", kListCsv, kListConfig, {}, "", false, "日付|開始|終了|名前",
       "utf-8-sig"},
      {"one named column missing", "", kListCsv,
       R"({"columns": {"予約日": "日付", "開始": "開始", "チェア": "チェア", "処置名": "処置"}})", {"チェア", "処置"}, ""},
      {"a header cell with a space before it is not the column the reader finds", "", "日付, 開始,終了\n",
       R"({"columns": {"予約日": "日付", "開始": "開始"}})", {"開始"}, ""},
      {"one text named for two fields is missed once", "", kListCsv,
       R"({"columns": {"予約日": "日付", "開始": "開始", "終了": "時刻", "主訴": "時刻"}})", {"時刻"}, ""},
      {"the header row needs two named texts, else row 0 is taken and misses them all", "", kListCsv,
       R"({"columns": {"予約日": "日付", "開始": "時刻"}})", {"日付", "時刻"}, ""},
      {"no header among the first 30 rows: row 0 is the header", "", title_lines + "日付,開始\n",
       R"({"columns": {"予約日": "日付", "開始": "開始"}})", {"日付", "開始"}, "", false, "予約一覧", "utf-8-sig"},
      {"the shipped export through its configuration", "ハクモクレン予約帳_予約一覧.csv", "", shipped, {}, ""},
      {"the same export read in the wrong encoding", "ハクモクレン予約帳_予約一覧.csv", "", shipped_utf8,
       {"予約日", "予約時間", "予約区分", "患者番号", "患者氏名", "性別", "年齢", "担当者", "ユニット", "治療内容", "主訴",
        "メモ", "注意", "状態"},
       ""},
      {"a workbook", "予約一覧.xlsx", "", workbook_config, {}, "", false, "-", ""},
      {"a workbook without the named column", "予約一覧.xlsx", "",
       R"({"columns": {"予約日": "日付", "開始": "開始", "患者No": "患者番号"}})", {"患者番号"}, ""},
      {"a grid export fits without its columns", "", "時間,Dr1\n9:00,9:00-9:30<12>\n", kListConfig, {}, "", true},
      {"no column named", "", kListCsv, R"({"name": "空", "columns": {"予約日": ""}})", {}, "columns に列の見出しが"},
      {"a configuration that cannot be parsed: row 0 in a guessed encoding", "", kListCsv, R"({"columns": )", {},
       "を読み取れません", false, "予約一覧", "utf-8-sig?"},
      {"an encoding no decoder knows", "", kListCsv, R"({"encoding": "klingon", "columns": {"開始": "開始"}})", {},
       "知らない文字コード", false, "予約一覧", "utf-8-sig?"},
      {"a grid keeps no header", "", "時間,Dr1\n9:00,9:00-9:30<12>\n", kListConfig, {}, "", true, "", "utf-8-sig"},
  };
  TempDir dir;
  // All cases share one directory and overwrite the same two files, so both must be written before
  // the head is built and the configuration is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.file.empty() ? dir.sub("予約.csv") : data_file(c.file);
    if (c.file.empty()) files::write_all(path, c.bytes);
    files::write_all(dir.sub("設定.json"), c.config);
    // A new head for each case, since a head keeps what it has decoded and would carry one case's
    // rows into the next.
    ExportHead head(path);
    const ConfigFit fit = fit_config(head, "設定", dir.sub("設定.json"));
    // Vectors compare element by element, so the order of the missing texts and the absence of
    // repeats are checked as well.
    EXPECT_EQ(fit.missing, c.missing);
    EXPECT_EQ(fit.grid, c.grid);
    // An expected problem is matched by a part of its text, but no problem means exactly empty.
    if (c.problem.empty()) {
      EXPECT_EQ(fit.problem, "");
    } else {
      EXPECT_NE(fit.problem.find(c.problem), std::string::npos) << fit.problem;
    }
    // A grid does not enter into this: a configuration fits when nothing is missing and there is
    // no problem, whether the export is a list or a grid.
    EXPECT_EQ(fit.fits(), c.missing.empty() && c.problem.empty());
    std::string header;
    for (const std::string& cell : fit.header) header += (header.empty() ? "" : "|") + cell;
    if (c.header != "-") {
      EXPECT_EQ(header, c.header);
    }
    if (c.encoding != "-") {
      // The mark works both ways: "utf-8-sig" also demands that the encoding was not a guess.
      EXPECT_EQ(fit.encoding + (fit.guessed ? "?" : ""), c.encoding);
    }
    // Only the parser's words: the staff read the problem.
    EXPECT_EQ(fit.problem.find("ライブラリの説明"), std::string::npos) << fit.problem;
  }
}

// One head serves configurations of different encodings; a CSV file longer
// than the head keeps only complete rows, never the one the cut ends in.
TEST(ExportHeadTest, ReadsTheStartOnceAndKeepsCompleteRows) {
  TempDir dir;
  const std::string path = dir.sub("長い.csv");
  const std::string wide(3000, 'x');  // so that the head ends before HEAD_ROWS rows
  std::string text = "日付,開始,備考\n";
  for (int i = 0; i < 100; ++i) text += "2026/07/06,9:00," + wide + "\n";
  // Each booking line takes 3017 bytes, so the text is about 300 KB. Were it to fit into the head,
  // no row would be cut and the checks below would prove nothing.
  ASSERT_GT(text.size(), HEAD_BYTES);
  files::write_all(path, text);

  ExportHead head(path);
  const ImportConfig utf8 = ImportConfig::from_json(Json::parse(R"({"columns": {"予約日": "日付"}})"));
  const ImportConfig latin = ImportConfig::from_json(Json::parse(R"({"encoding": "latin-1"})"));
  // Kept as a reference because its address is compared further down, after rows in another
  // encoding were asked for. Those must not move or replace these.
  const Rows& rows = head.rows(utf8);
  ASSERT_GT(rows.size(), 2u);
  // Fewer rows than the row limit shows that the byte limit ended the head.
  EXPECT_LT(rows.size(), HEAD_ROWS);
  EXPECT_EQ(rows[0], (Row{"日付", "開始", "備考"}));
  // A row cut short would show here as a last field with fewer than 3000 x's.
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r], (Row{"2026/07/06", "9:00", wide})) << "row " << r;
  // The same bytes through another encoding: 日 read byte by byte.
  EXPECT_EQ(head.rows(latin)[0][0], "\u00e6\u0097\u00a5\u00e4\u00bb\u0098");
  EXPECT_EQ(&head.rows(utf8), &rows) << "an encoding once seen is not decoded again";

  // A short file keeps its last row, and no more than HEAD_ROWS rows.
  text = "日付\n";
  for (int i = 0; i < 100; ++i) text += std::to_string(i) + "\n";
  files::write_all(path, text);
  // The file was rewritten, so a new head is needed; the first one still holds the old start.
  ExportHead short_head(path);
  const Rows& short_rows = short_head.rows(utf8);
  ASSERT_EQ(short_rows.size(), HEAD_ROWS);
  // Row 0 is the header and row 1 holds "0", so the last row, at index HEAD_ROWS - 1, holds
  // HEAD_ROWS - 2.
  EXPECT_EQ(short_rows.back(), Row{std::to_string(HEAD_ROWS - 2)});
  // The last line has no line break, yet it is complete because the file ends there and not the
  // head. It must be kept.
  text = "日付\n1\n2";
  files::write_all(path, text);
  EXPECT_EQ(ExportHead(path).rows(utf8).back(), Row{"2"});
}

// Builds a result by hand, so that the wording is tested without any file being read. The header,
// encoding and grid mark keep their defaults.
ConfigFit fit_of(const std::string& name, const std::string& path, std::vector<std::string> missing,
                 const std::string& problem = "", const std::string& library_words = "") {
  ConfigFit fit;
  fit.name = name;
  fit.path = path;
  fit.missing = std::move(missing);
  fit.problem = problem;
  fit.library_words = library_words;
  return fit;
}

TEST(FitTextTest, NamesTheConfigurationAndWhatItMissed) {
  struct Case {
    const char* what;
    ConfigFit fit;
    std::string want;
  };
  const std::string dir = "/設定/";
  // The file name follows in brackets only where it differs from the configuration's name. At most
  // five texts are listed and the rest counted: seven missing give five names and ほか2つ. A problem
  // takes the place of the column list, with the library's words straight after it.
  const std::vector<Case> cases = {
      {"one column", fit_of("ワカバ予約", dir + "ワカバ予約.json", {"予約日"}),
       "ワカバ予約（ワカバ予約.json）: \"予約日\" の列が見つかりません"},
      {"two columns", fit_of("ワカバ予約", dir + "wakaba.json", {"予約日", "開始"}),
       "ワカバ予約（wakaba.json）: \"予約日\"、\"開始\" の列が見つかりません"},
      {"more than are named", fit_of("a.json", dir + "a.json", {"1", "2", "3", "4", "5", "6", "7"}),
       "a.json: \"1\"、\"2\"、\"3\"、\"4\"、\"5\" ほか2つの列が見つかりません"},
      {"a problem", fit_of("壊れた.json", dir + "壊れた.json", {}, "取り込み設定「壊れた.json」を読み取れません"),
       "壊れた.json: 取り込み設定「壊れた.json」を読み取れません"},
      {"a problem with the library's words, for the trace",
       fit_of("壊れた.json", dir + "壊れた.json", {}, "読み取れません。", "（JSONライブラリの説明: x）"),
       "壊れた.json: 読み取れません。（JSONライブラリの説明: x）"},
      {"a fit", fit_of("b", dir + "b.json", {}), "b（b.json）: 列はそろっています"},
      {"a line break in a header text stays on the line", fit_of("b", dir + "b.json", {"予約\n日"}),
       "b（b.json）: \"予約\\x0A日\" の列が見つかりません"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_text(c.fit), c.want) << c.what;
  }
}

}  // namespace
}  // namespace sorune
