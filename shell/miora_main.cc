// miora: checks one appointment-list PDF, optionally against a shift
// schedule PDF, and prints the plain-text report.
//
//   miora LIST.pdf [SHIFT.pdf]
//
// Exit status 0 after the report (a list whose table holds no appointment
// gives the report of an empty run), 1 when reading or checking fails or the
// PDF holds no appointment-list table at all (one line on standard error
// says why and names the file), 2 without a list to check.
// Further arguments are ignored.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "check/text_report.h"
#include "common/error.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "platform/entry_point.h"
#include "shell/command_line.h"

namespace sorune {
namespace {

const Command kMiora{
    "miora",
    "使い方: miora 予約一覧.pdf [勤務予定表.pdf]\n"
    "予約一覧のPDFを（勤務予定表のPDFがあればそれと合わせて）チェックし、結果を文字で表示します。\n",
    1};

// A PDF without the list's table is the wrong file (often the schedule
// named first): reporting "no problems" would mislead. A list whose table
// is there without a row is a week without appointments, and its report is
// that of an empty run.
std::vector<AppointmentRecord> read_list(const std::string& path) {
  const ListScan scan = scan_pdf(path);
  if (!scan.table) {
    throw ReadError("予約一覧の表が見つかりません。1つ目に予約一覧のPDF、2つ目に勤務予定表のPDFを指定しているか確かめてください。");
  }
  return clean(scan.rows);
}

int run(const std::vector<std::string>& args) {
  const std::vector<AppointmentRecord> recs = read_input({"予約一覧", args[0]}, read_list);
  std::optional<ShiftSchedule> shift;
  if (args.size() >= 2) shift = read_input({"シフト表", args[1]}, [](const std::string& path) { return parse_shift(path); });
  const ShiftSchedule* sp = shift ? &*shift : nullptr;
  const PatrolResult result = patrol(recs, sp, &S());
  std::cout << check::report(recs, result.issues, result.infos, sp) << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace sorune

namespace {
int run_program(const std::vector<std::string>& argv) { return sorune::run_command(sorune::kMiora, argv, sorune::run); }
}  // namespace

SORUNE_ENTRY_POINT(run_program)
