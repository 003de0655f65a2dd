// An import configuration file: load_config, then the loaded configuration
// put to work on a small export, so that odd header texts, maps and status
// words meet the row mapping.
#include "fuzz/fuzz_input.h"
#include "import/import_config.h"
#include "import/sorune_import.h"

namespace {

const sorune::Rows& sample_rows() {
  static const sorune::Rows rows = {
      {"予約一覧", "2026/07/06"},
      {"予約日", "開始時刻", "終了時刻", "予約時間", "患者氏名", "性別", "年齢", "ユニット", "予約状態", "区分"},
      {"2026/7/6", "9:00", "9:30", "9:00～9:30", "山田　花子", "F", "45歳", "ユニット1", "", "初診"},
      {"令和8年7月6日", "9時30分", "", "9:30-10:00", "佐藤 一郎", "男性", "", "相談室1", "キャンセル", ""},
      {},
      {"2026-07-06", "", "10:00"},
  };
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = sorune::fuzz::scratch_file("設定.json", data, size);
  sorune::fuzz::expect_clean([&] {
    const sorune::ImportConfig config = sorune::load_config(path);
    sorune::internal::_rows_to_records(sample_rows(), config);
  });
  return 0;
}
