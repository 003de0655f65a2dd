// CSV exports through read_csv: decoding, separator choice, parsing and
// _rows_to_records. The first byte of the input picks the import
// configuration (the two shipped with the program, and two that the tests
// use for UTF-8 and UTF-16 files); the rest is the file.
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "fuzz/fuzz_input.h"
#include "import/import_config.h"
#include "import/sorune_import.h"

namespace {

using sorune::ImportConfig;

std::vector<ImportConfig> make_configs() {
  const std::string shipped = std::string(SORUNE_SOURCE_DIR) + "/resources/取り込み設定/";
  std::vector<ImportConfig> configs = {
      sorune::load_config(shipped + "ハクモクレン予約帳.json"),
      sorune::load_config(shipped + "_サンプル_他社システム.json"),
  };
  configs.push_back(ImportConfig::from_json(sorune::Json::parse(R"({
      "encoding": "utf-8-sig",
      "columns": {"予約日": "日付", "開始": "開始", "終了": "終了", "氏名": "氏名", "年齢": "年齢",
                  "チェア": "チェア", "状態": "状態", "区分": "区分"},
      "chair_map": {"ユニット1": "Dr1"}, "gender_map": {"M": "男"},
      "skip_status": ["キャンセル", ""]})")));
  configs.push_back(ImportConfig::from_json(sorune::Json::parse(R"({
      "encoding": "utf-16",
      "columns": {"予約日": "日付", "時間帯": "時間", "氏名": "氏名"}})")));
  return configs;
}

const std::vector<ImportConfig>& configs() {
  static const std::vector<ImportConfig> all = make_configs();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  configs();  // a shipped configuration that does not load fails here, not in a run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ImportConfig& config = configs()[data[0] % configs().size()];
  const std::string path = sorune::fuzz::scratch_file("export.csv", data + 1, size - 1);
  sorune::fuzz::expect_clean([&] { sorune::read_csv(path, config); });
  return 0;
}
