// sorune_import: reads one CSV export through an import configuration and
// prints how many appointments it found, with the first three of them.
//
//   sorune_import LIST.csv CONFIG.json
//
// Exit status 0 on success, 1 when reading fails (the message names the
// file), 2 for a wrong number of arguments.
#include <iostream>
#include <string>
#include <vector>

#include "common/files.h"
#include "import/sorune_import.h"
#include "platform/entry_point.h"
#include "shell/command_line.h"

namespace sorune {
namespace {

constexpr std::size_t kShown = 3;

const Command kSoruneImport{"sorune_import",
                            "使い方: sorune_import 予約一覧.csv 取り込み設定.json\n"
                            "CSVの予約一覧を取り込み設定に従って読み、件数と最初の3件を表示します。\n",
                            2, 2};

int run(const std::vector<std::string>& args) {
  const std::string& config_path = args[1];
  ImportConfig config =
      read_input({"取り込み設定", config_path}, [](const std::string& path) { return load_config(path); });
  const std::vector<AppointmentRecord> records =
      read_input({"予約一覧", args[0]}, [&](const std::string& path) { return read_csv(path, config); });
  // A configuration without a name is shown by its file name, as in the
  // list of configurations.
  const std::string config_name = config.name.value_or(files::file_name(config_path));
  std::cout << records.size() << "件 取り込み（設定: " << config_name << "）\n";
  for (std::size_t i = 0; i < records.size() && i < kShown; ++i) {
    const AppointmentRecord& r = records[i];
    std::cout << "  " << r[Field::kDate] << ' ' << r[Field::kStart] << ' ' << r[Field::kEnd] << ' ' << r[Field::kChair]
              << ' ' << r[Field::kPatientNo] << ' ' << r[Field::kName] << ' ' << r[Field::kProcedure] << '\n';
  }
  return kExitOk;
}

}  // namespace
}  // namespace sorune

namespace {
int run_program(const std::vector<std::string>& argv) { return sorune::run_command(sorune::kSoruneImport, argv, sorune::run); }
}  // namespace

SORUNE_ENTRY_POINT(run_program)
