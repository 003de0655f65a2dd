// report_html: writes a result page for an appointment list (with an
// optional shift schedule), or the unreadable-file page, as the pipeline
// would write it.
//
//   report_html LIST [SHIFT] OUT.html
//   report_html --error FILE_NAME DETAIL_FILE OUT.html [INBOX]
//
// Exit status 0 on success, 1 when reading, checking or writing fails (the
// failure trace goes to standard error), 2 for wrong arguments.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "common/error.h"
#include "common/files.h"
#include "common/text.h"
#include "import/parse_shift.h"
#include "report/error_page.h"
#include "model/json_input.h"
#include "report/page_file.h"
#include "report/report_html.h"
#include "watcher/process.h"

namespace sorune {
namespace {

std::string read_text(const std::string& path) {
  std::string data = files::read_all(path);
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  return text::sanitize_utf8(data);
}

// Reads an appointment list as the pipeline does (PDF, or CSV/Excel through
// the chosen import configuration); JSON lists serve the page tests.
LoadedRecords read_list(const std::string& path) {
  if (files::extension_lower(path) == ".json") return {records_from_json(read_text(path)), files::file_name(path)};
  return load_records(path);
}

// Reads a shift schedule by its extension: where the shift reader plugs in.
ShiftSchedule read_shift(const std::string& path) {
  if (files::extension_lower(path) == ".json") return shift_from_json(read_text(path));
  return parse_shift(path);
}

int usage() {
  std::cerr << "使い方: report_html 予約一覧 [シフト表] 出力.html\n"
               "        report_html --error ファイル名 詳細ファイル 出力.html [移動先フォルダ]\n";
  return 2;
}

int run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--error") {
    if (args.size() < 4 || args.size() > 5) return usage();
    std::string detail = read_text(args[2]);
    write_page(args[3], render_error_html(args[1], detail, args.size() == 5 ? args[4] : ""));
    return 0;
  }
  if (args.size() < 2 || args.size() > 3) return usage();
  LoadedRecords list;
  try {
    list = read_list(args[0]);
    // A list of nothing is a wrong file or configuration, not a clean book.
    if (list.recs.empty()) throw ReadError(std::string(NO_RECORDS_MESSAGE));
  } catch (...) {
    rethrow_with_context("予約一覧の読み込み: " + args[0]);
  }
  std::optional<ShiftSchedule> shift;
  std::string shift_name;
  if (args.size() == 3) {
    shift_name = files::file_name(args[1]);
    try {
      shift = read_shift(args[1]);
    } catch (...) {
      rethrow_with_context("シフト表の読み込み: " + args[1]);
    }
  }
  PatrolResult result = patrol(list.recs, shift ? &*shift : nullptr);
  write_page(args.back(), render_html(list.recs, result.issues, result.infos, shift ? &*shift : nullptr, &result.stats,
                                      list.source, shift_name, false));
  return 0;
}

}  // namespace
}  // namespace sorune

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return sorune::run(args);
  } catch (...) {
    std::cerr << sorune::failure_trace_current();
    return 1;
  }
}
