// sorune_import: reads one CSV export through an import configuration and
// prints how many appointments it found, with the first three of them.
#include <iostream>
#include <string>

#include "common/error.h"
#include "common/files.h"
#include "import/sorune_import.h"

int main(int argc, char** argv) {
  using namespace sorune;
  if (argc != 3) {
    std::cerr << "使い方: sorune_import <CSVファイル> <取り込み設定.json>\n";
    return 1;
  }
  try {
    const std::string csv_path = argv[1];
    const std::string config_path = argv[2];
    ImportConfig config = load_config(config_path);
    std::vector<AppointmentRecord> records = read_csv(csv_path, config);
    // A configuration without a name is shown by its file name, as in the
    // list of configurations.
    const std::string config_name = config.name.value_or(files::file_name(config_path));
    std::cout << records.size() << "件 取り込み（設定: " << config_name << "）\n";
    for (std::size_t i = 0; i < records.size() && i < 3; ++i) {
      const AppointmentRecord& r = records[i];
      std::cout << "  " << r[Field::kDate] << ' ' << r[Field::kStart] << ' ' << r[Field::kEnd] << ' '
                << r[Field::kChair] << ' ' << r[Field::kPatientNo] << ' ' << r[Field::kName] << ' '
                << r[Field::kProcedure] << '\n';
    }
  } catch (...) {
    std::cerr << failure_trace_current();
    return 1;
  }
  return 0;
}
