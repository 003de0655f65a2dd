// miora: checks one appointment-list PDF, optionally against a shift
// schedule PDF, and prints the plain-text report.
//
//   miora LIST.pdf [SHIFT.pdf]
//
// Exit status 0 after the report, 1 when reading or checking fails or the
// list holds no appointment (one line on standard error says why and names
// the file), 2 without a list to check.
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

// A list of no appointment is the wrong file (often the schedule named
// first), not a clinic without a booking: reporting "no problems" would
// mislead.
std::vector<AppointmentRecord> read_list(const std::string& path) {
  std::vector<AppointmentRecord> recs = clean(parse_pdf(path));
  if (recs.empty()) {
    throw ReadError("予約を1件も読み取れませんでした。1つ目に予約一覧のPDF、2つ目に勤務予定表のPDFを指定しているか確かめてください。");
  }
  return recs;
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
