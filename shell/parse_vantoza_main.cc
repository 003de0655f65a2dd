// parse_vantoza: reads a Vantoza appointment-list PDF and shows what the
// reader made of it.
//
//   parse_vantoza LIST.pdf [OUT.json]
//
// Prints the record count, the distinct chairs and the first 8 records as
// JSON; with OUT.json also writes every record there. Exit status 0 on
// success, 1 when reading or writing fails, 2 for a missing argument or an
// OUT.json that would replace the list or a file that is not JSON.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "import/parse_vantoza.h"
#include "model/record_json.h"
#include "platform/entry_point.h"
#include "shell/command_line.h"

namespace sorune {
namespace {

constexpr std::size_t kShown = 8;

const Command kParseVantoza{
    "parse_vantoza",
    "使い方: parse_vantoza 予約一覧.pdf [出力.json]\n"
    "予約一覧のPDFを読み、件数、チェアの一覧と最初の8件をJSONで表示します。\n"
    "出力.json を指定すると、全件をそのファイルに書き出します。\n",
    1};

int run(const std::vector<std::string>& args) {
  const CommandInput list{"予約一覧", args[0]};
  if (args.size() >= 2) check_output(args[1], {"JSON", {".json"}}, {list});
  const std::vector<AppointmentRecord> recs =
      read_input(list, [](const std::string& path) { return clean(parse_pdf(path)); });

  // std::set orders UTF-8 bytes, which is code-point order.
  std::set<std::string> chairs;
  for (const AppointmentRecord& r : recs) chairs.insert(r.chair());
  Json chair_list = Json::array();
  for (const std::string& c : chairs) chair_list.push_back(c);

  const std::vector<AppointmentRecord> head(recs.begin(), recs.begin() + std::min(recs.size(), kShown));
  std::cout << "total: " << recs.size() << "\n"
            << "チェア一覧: " << json::dump_line(chair_list) << "\n"
            << json::dump_indented(records_json(head), 1) << "\n";

  if (args.size() >= 2) files::write_all(args[1], json::dump_indented(records_json(recs), 1));
  return kExitOk;
}

}  // namespace
}  // namespace sorune

namespace {
int run_program(const std::vector<std::string>& argv) { return sorune::run_command(sorune::kParseVantoza, argv, sorune::run); }
}  // namespace

SORUNE_ENTRY_POINT(run_program)
