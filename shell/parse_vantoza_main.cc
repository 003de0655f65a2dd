// parse_vantoza: reads a Vantoza appointment-list PDF and shows what the
// reader made of it.
//
//   parse_vantoza LIST.pdf [OUT.json]
//
// Prints the record count, the distinct chairs and the first 8 records as
// JSON; with OUT.json also writes every record there. Exit status 0 on
// success, 1 when reading or writing fails, 2 for a missing argument.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "common/json.h"
#include "import/parse_vantoza.h"
#include "model/record_json.h"

namespace sorune {
namespace {

constexpr std::size_t kShown = 8;

int run(const std::vector<std::string>& args) {
  const std::vector<AppointmentRecord> recs = clean(parse_pdf(args[0]));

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
  return 0;
}

}  // namespace
}  // namespace sorune

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "使い方: parse_vantoza 予約一覧.pdf [出力.json]\n";
    return 2;
  }
  try {
    return sorune::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    std::cerr << sorune::failure_trace_current();
    return 1;
  }
}
