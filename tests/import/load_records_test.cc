// From a file to records in a scratch data folder: which import
// configuration is chosen and how each fits, as values; the reader the
// extension decides; and why a file gave no record, as a failure of its kind.
#include "import/load_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "common/text.h"
#include "import/import_choice.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using Kind = ReadFailure::Kind;

std::string source_file(const std::string& rel) { return files::join(SORUNE_SOURCE_DIR, rel); }

const char* kCsv = "tests/import/data/ハクモクレン予約帳_予約一覧.csv";
const char* kListPdf = "resources/sample/予約一覧_サンプル.pdf";
const char* kShiftPdf = "resources/sample/勤務予定表_サンプル.pdf";

class LoadRecordsTest : public ::testing::Test {
 protected:
  std::string dir() const { return CONFIG_DIR(); }
  void add_config(const std::string& name, const std::string& text) {
    fs::create_directories(files::to_path(dir()));
    files::write_all(files::join(dir(), name), text);
  }
  void add_shipped_config() {
    add_config("ハクモクレン予約帳.json", files::read_all(source_file("resources/取り込み設定/ハクモクレン予約帳.json")));
  }
  void clear_configs() { fs::remove_all(files::to_path(dir())); }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = tmp_.sub(name);
    files::write_all(path, bytes);
    return path;
  }

  test_util::TempDir tmp_;
  test_util::ScopedEnv home_{"SORUNE_HOME", tmp_.sub("home")};
};

// ---- The choice, as a value.

TEST_F(LoadRecordsTest, SamplesNeverAndTheClinicsChoiceOnlyByExactFileName) {
  struct Case {
    const char* what;
    std::vector<std::string> configs;
    std::optional<std::string> chosen;
    std::optional<std::string> want;  // file name of the answer
  };
  const std::vector<Case> cases = {
      {"no configuration folder", {}, std::nullopt, std::nullopt},
      {"only samples", {"_サンプル.json", "_見本.json"}, "_サンプル.json", std::nullopt},
      {"one besides a sample", {"_サンプル.json", "b.json"}, "a.json", "b.json"},
      {"two, no choice", {"b.json", "a.json"}, std::nullopt, "a.json"},
      {"two, the second chosen", {"a.json", "b.json"}, "b.json", "b.json"},
      {"two, other letter case", {"a.json", "b.json"}, "B.json", "a.json"},
      {"two, without extension", {"a.json", "b.json"}, "b", "a.json"},
      {"two, a name of none", {"a.json", "b.json"}, "c.json", "a.json"},
      {"upper-case extension", {"A.JSON", "b.json"}, "A.JSON", "A.JSON"},
      {"a sample chosen", {"_s.json", "a.json", "b.json"}, "_s.json", "a.json"},
  };
  // Configurations that name no column fit no file: the header never
  // decides here, the file-name order does.
  const std::string path = file("予約.csv", "日付,開始\n2026/07/06,9:00\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_configs();
    for (const std::string& name : c.configs) add_config(name, "{}");
    std::optional<ImportChoice> got = choose_import_config(path, c.chosen);
    EXPECT_EQ(got ? std::optional<std::string>(got->path) : std::nullopt,
              c.want ? std::optional<std::string>(files::join(dir(), *c.want)) : std::nullopt);
  }
}

// With several configurations and none chosen, the one whose columns all
// stand in the file's header is taken; when none or several fit, the first
// (of those that fit, or that can be loaded). The fits come back with it.
TEST_F(LoadRecordsTest, TheHeaderChoosesWhenTheClinicChoseNone) {
  const std::string fits = R"({"name": "ワカバ予約", "columns": {"予約日": "日付", "開始": "開始", "氏名": "名前", "時間帯": ""}})";
  const std::string fits_too = R"({"columns": {"予約日": "日付", "開始": "開始"}})";
  const std::string misses = R"({"name": "ハクモクレン予約帳", "columns": {"予約日": "予約日", "時間帯": "予約時間"}})";
  const std::string misses_one = R"({"columns": {"予約日": "日付", "開始": "開始", "チェア": "ユニット"}})";
  const std::string broken = R"({"columns": {"予約日": )";
  const std::string list = "予約一覧\n日付,開始,終了,名前\n2026/07/06,9:00,9:30,山田\n";
  const std::string grid = "時間,Dr1\n9:00,9:00-9:30<12>\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> configs;  // file name, text
    std::optional<std::string> chosen;
    std::string file;
    std::string bytes;
    std::string want;    // file name of the answer
    std::string reason;  // the reason's beginning
    // Each configuration's fit in file-name order: "o" fits, "x" misses a
    // column, "!" could not be matched; "-" the header was not looked at,
    // "" it could not be read.
    std::string fit;
  };
  const std::vector<Case> cases = {
      {"two, the second fits", {{"ハクモクレン予約帳.json", misses}, {"ワカバ予約.json", fits}}, {}, "予約.csv", list,
       "ワカバ予約.json", "見出しの列がそろうのはこの設定だけ", "xo"},
      {"two, none fits", {{"ハクモクレン予約帳.json", misses}, {"ワカバ予約.json", misses_one}}, {}, "予約.csv", list,
       "ハクモクレン予約帳.json", "見出しの列がそろう設定がないため", "xx"},
      {"two, both fit: the first", {{"a.json", fits_too}, {"b.json", fits}}, {}, "予約.csv", list, "a.json",
       "見出しの列がそろう設定が2つあるため", "oo"},
      {"three, the last fits", {{"a.json", misses}, {"b.json", misses_one}, {"c.json", fits}}, {}, "予約.csv", list,
       "c.json", "見出しの列がそろうのはこの設定だけ", "xxo"},
      {"three, the last two fit: the first of them", {{"a.json", misses}, {"b.json", fits}, {"c.json", fits_too}}, {},
       "予約.csv", list, "b.json", "見出しの列がそろう設定が2つ", "xoo"},
      {"the clinic chose one: it wins over the one that fits", {{"a.json", misses}, {"b.json", fits}}, "a.json",
       "予約.csv", list, "a.json", "状態ファイルの import_config", "-"},
      {"a sample chosen: the header decides", {{"_見本.json", fits}, {"a.json", misses}, {"b.json", fits}},
       "_見本.json", "予約.csv", list, "b.json", "見出しの列がそろうのはこの設定だけ", "xo"},
      {"a sample that fits is never taken", {{"_見本.json", fits}, {"a.json", misses}, {"b.json", misses_one}}, {},
       "予約.csv", list, "a.json", "見出しの列がそろう設定がないため", "xx"},
      {"a broken one is passed over for the one that fits", {{"a.json", broken}, {"b.json", fits}}, {}, "予約.csv",
       list, "b.json", "見出しの列がそろうのはこの設定だけ", "!o"},
      {"a broken first one is no answer when none fits", {{"a.json", broken}, {"b.json", misses}}, {}, "予約.csv", list,
       "b.json", "見出しの列がそろう設定がないため、読み込める設定のうち", "!x"},
      {"a grid export fits any: the first", {{"a.json", misses}, {"b.json", fits}}, {}, "予約.csv", grid, "a.json",
       "マス目型の予約表", "oo"},
      {"a workbook that cannot be read: the first that loads", {{"a.json", broken}, {"b.json", fits}}, {},
       "予約.xlsx", "not a workbook", "b.json", "ファイルの見出しを読めないため", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_configs();
    for (const auto& [name, text] : c.configs) add_config(name, text);
    const std::string path = file(c.file, c.bytes);

    const std::optional<ImportChoice> got = choose_import_config(path, c.chosen);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->path, files::join(dir(), c.want));
    EXPECT_EQ(got->reason.rfind(c.reason, 0), 0u) << got->reason;
    std::string fit = got->fits ? "" : "-";
    for (const ConfigFit& f : got->fits.value_or(std::vector<ConfigFit>{})) {
      fit += !f.problem.empty() ? "!" : f.fits() ? "o" : "x";
      EXPECT_NE(files::file_name(f.path).rfind('_', 0), 0u) << "a sample is never tried";
      // A configuration that could not be matched says why.
      if (!f.problem.empty()) {
        EXPECT_NE(f.problem.find("取り込み設定「a.json」を読み取れません"), std::string::npos) << f.problem;
      }
    }
    EXPECT_EQ(fit, c.fit);
  }
}

// ---- Reading by extension.

TEST_F(LoadRecordsTest, TheExtensionDecidesTheReader) {
  // Without any configuration a spreadsheet fails for the missing
  // configuration, as a value; anything else in the PDF reader.
  struct Case {
    const char* name;
    bool spreadsheet;
  };
  const Case cases[] = {{"a.csv", true},  {"a.CSV", true},  {"a.xls", true},   {"a.xlsx", true},  {"a.Xlsm", true},
                        {"a.pdf", false}, {"a.txt", false}, {"a.csv.pdf", false}, {"csv", false}, {".csv", false},
                        {"a.tsv", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name, "予約日,開始\n");
    try {
      const LoadedRecords loaded = load_records(path);
      ASSERT_TRUE(c.spreadsheet) << "a PDF reader that did not fail";
      ASSERT_TRUE(loaded.failure);
      EXPECT_EQ(loaded.failure->kind, Kind::no_config);
      EXPECT_EQ(loaded.failure->cause, NO_CONFIG_MESSAGE);
    } catch (const ReadError& e) {
      EXPECT_FALSE(c.spreadsheet) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("PDF", 0), 0u) << e.what();
    }
  }
}

TEST_F(LoadRecordsTest, TheConfigurationReadThroughIsNamedAndTheChoiceExplained) {
  add_shipped_config();
  add_config("another.json", R"({"name": "別のシステム", "encoding": "cp932", "columns": {"予約日": "日付"}})");
  const std::string csv = source_file(kCsv);
  // another.json comes first by name, but only the shipped one fits.
  LoadedRecords loaded = load_records(csv);
  EXPECT_EQ(loaded.recs.size(), 5u);
  EXPECT_FALSE(loaded.failure);
  EXPECT_EQ(loaded.source, "ハクモクレン予約帳");
  EXPECT_EQ(loaded.config, "ハクモクレン予約帳（ハクモクレン予約帳.json）");
  EXPECT_EQ(loaded.reason, "見出しの列がそろうのはこの設定だけ");

  // Chosen by the clinic, another.json reads the file although it does not
  // fit; since the shipped one fits, the list merely has no record.
  loaded = load_records(csv, "another.json");
  EXPECT_TRUE(loaded.recs.empty());
  ASSERT_TRUE(loaded.failure);
  EXPECT_EQ(loaded.failure->kind, Kind::no_records);
  EXPECT_EQ(loaded.source, "別のシステム");
  EXPECT_EQ(loaded.config, "別のシステム（another.json）");
  EXPECT_EQ(loaded.reason, "状態ファイルの import_config で指定");

  // A PDF is read without any.
  loaded = load_records(source_file(kListPdf));
  EXPECT_EQ(loaded.recs.size(), 562u);
  EXPECT_EQ(loaded.config, "");
  EXPECT_EQ(loaded.reason, "");
}

// ---- Why a file gave no record, decided once, as a value.

TEST_F(LoadRecordsTest, EachFailureComesBackWithItsKindCauseAndTrace) {
  const std::string cp932_list = R"({"name": "シロツメ", "encoding": "cp932", "columns": {"予約日": "日付", "開始": "開始"}})";
  const std::string utf8_list = R"({"columns": {"予約日": "予約日", "開始": "開始時刻"}})";
  const std::string utf8_fits = R"({"columns": {"予約日": "日付", "開始": "開始"}})";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> configs;
    std::optional<std::string> chosen;
    std::string name;
    std::string bytes;  // "" with `source` for a file of the source tree
    std::string source = "";
    Kind kind = Kind::other;
    std::string_view cause = "";
    std::string fit = "";  // as in the choice test, for no_fitting_config
  };
  const std::string utf8_csv = "日付,開始\n2026/07/06,9:00\n";
  const std::vector<Case> cases = {
      {"an empty CSV", {{"a.json", utf8_fits}}, {}, "空.csv", "", "", Kind::empty_file, EMPTY_FILE_MESSAGE},
      {"an empty PDF", {}, {}, "空.pdf", "", "", Kind::empty_file, EMPTY_FILE_MESSAGE},
      {"a CSV and only samples", {{"_見本.json", utf8_fits}}, {}, "a.csv", utf8_csv, "", Kind::no_config,
       NO_CONFIG_MESSAGE},
      // The first configuration reads the UTF-8 file as cp932 and finds
      // bytes it cannot decode: no configuration fits, and that is said.
      {"a UTF-8 CSV that no configuration fits", {{"a.json", cp932_list}, {"b.json", utf8_list}}, {}, "a.csv",
       "日付,開始,終了\n2026/07/06,9:00,9:30\n", "", Kind::no_fitting_config, NO_FITTING_CONFIG_MESSAGE, "xx"},
      {"a header only", {{"a.json", utf8_list}}, {}, "a.csv", "Date,Start\n", "", Kind::no_fitting_config,
       NO_FITTING_CONFIG_MESSAGE, "x"},
      {"a fitting header without rows", {{"a.json", utf8_fits}}, {}, "a.csv", "日付,開始\n", "", Kind::no_records,
       NO_RECORDS_MESSAGE},
      {"the clinic's choice reads nothing while another fits", {{"a.json", utf8_list}, {"b.json", utf8_fits}},
       "a.json", "a.csv", utf8_csv, "", Kind::no_records, NO_RECORDS_MESSAGE},
      {"a shift schedule dropped as the list", {}, {}, "勤務予定表.pdf", "", kShiftPdf, Kind::no_records,
       NO_RECORDS_MESSAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_configs();
    for (const auto& [name, text] : c.configs) add_config(name, text);
    const std::string path = c.source.empty() ? file(c.name, c.bytes) : source_file(c.source);
    const LoadedRecords loaded = load_records(path, c.chosen);
    EXPECT_TRUE(loaded.recs.empty());
    ASSERT_TRUE(loaded.failure);
    const ReadFailure& f = *loaded.failure;
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.cause, c.cause);
    std::string fit;
    for (const ConfigFit& each : f.fits) fit += each.fits() ? "o" : "x";
    EXPECT_EQ(fit, c.fit);
    // The trace ends with the cause as a ReadError would, then the fits.
    const std::string last = "\nReadError: " + failure_message(f) + "\n";
    ASSERT_GE(f.trace.size(), last.size());
    EXPECT_EQ(f.trace.substr(f.trace.size() - last.size()), last) << f.trace;
    EXPECT_EQ(f.trace.rfind(std::string(FAILURE_TRACE_HEADING) + "\n", 0), 0u) << f.trace;
    // Read through a configuration: the trace names it.
    EXPECT_EQ(f.trace.find("\n  取り込み設定: ") != std::string::npos, !loaded.config.empty()) << f.trace;
    EXPECT_EQ(f.trace.find("文字コード"), std::string::npos) << "never an encoding problem: " << f.trace;
  }
}

// The state's choice reads a UTF-8 file as cp932 while another
// configuration fits: the encoding is the cause, and it is said.
TEST_F(LoadRecordsTest, AnEncodingProblemStaysWhenAnotherConfigurationFits) {
  add_config("a.json", R"({"encoding": "cp932", "columns": {"予約日": "予約日", "開始": "開始"}})");
  add_config("b.json", R"({"columns": {"予約日": "日付", "開始": "開始"}})");
  const std::string path = file("a.csv", "日付,開始\n2026/07/06,9:00\n");
  try {
    load_records(path, "a.json");
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    const std::string trace = failure_trace(e);
    EXPECT_NE(trace.find("\n  取り込み設定: a.json（状態ファイルの import_config で指定）\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ReadError: CSV を文字コード「cp932」で読めない文字があり"), std::string::npos) << trace;
  }
  const LoadedRecords fitting = load_records(path);
  EXPECT_EQ(fitting.recs.size(), 1u);
  EXPECT_EQ(fitting.config, "b.json");
}

// No configuration fits: each fit holds the file's header row as that
// configuration read it, the encoding it was read with (guessed when the
// configuration cannot be loaded), and the encoding the file more likely is
// in.
TEST_F(LoadRecordsTest, TheNoFitFailureHoldsTheHeaderPerEncoding) {
  const std::string utf8 = "予約表\n日付,開始,名前,,\n2026/07/06,9:00,山田\n";
  const std::string cp932 = "\x93\xfa\x95\x74,\x8a\x4a\x8e\x6e\n2026/07/06,9:00\n";  // 日付,開始 in cp932
  struct Case {
    const char* what;
    std::string bytes;
    std::string config;
    std::vector<std::string> header;
    std::string encoding;
    bool guessed;
    std::string likely;
  };
  const std::vector<Case> cases = {
      {"UTF-8 read as cp932", utf8, R"({"encoding": "cp932", "columns": {"予約日": "予約日", "開始": "時刻"}})",
       {text::decode("予約表", "cp932")}, "cp932", false, "utf-8-sig"},
      {"UTF-8 read as UTF-8: the row the reader takes, empty cells at its end left out", utf8,
       R"({"columns": {"予約日": "日付", "開始": "時刻", "氏名": "名前"}})", {"日付", "開始", "名前"}, "utf-8-sig",
       false, ""},
      {"cp932 read as UTF-8", cp932, R"({"columns": {"予約日": "予約日", "開始": "開始時刻"}})",
       {text::decode("\x93\xfa\x95\x74", "utf-8"), text::decode("\x8a\x4a\x8e\x6e", "utf-8")}, "utf-8-sig", false,
       "cp932"},
      {"a configuration that cannot be loaded: the encoding guessed", cp932, R"({"columns": )",
       {"日付", "開始"}, "cp932", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_configs();
    add_config("a.json", c.config);
    // Read by the first that loads; it never fits.
    add_config("z.json", R"({"columns": {"予約日": "なし1", "開始": "なし2"}})");
    LoadedRecords loaded;
    try {
      loaded = load_records(file("a.csv", c.bytes));
    } catch (const std::exception& e) {
      FAIL() << failure_trace(e);
    }
    ASSERT_TRUE(loaded.failure);
    ASSERT_EQ(loaded.failure->kind, Kind::no_fitting_config) << loaded.failure->trace;
    ASSERT_EQ(loaded.failure->fits.size(), 2u);
    const ConfigFit& fit = loaded.failure->fits[0];
    EXPECT_EQ(fit.header, c.header);
    EXPECT_EQ(fit.encoding, c.encoding);
    EXPECT_EQ(fit.guessed, c.guessed);
    EXPECT_EQ(fit.likely_encoding, c.likely);
  }
}

}  // namespace
}  // namespace sorune
