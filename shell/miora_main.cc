// miora: checks one appointment-list PDF, optionally against a shift
// schedule PDF, and prints the plain-text report.
//
//   miora LIST.pdf [SHIFT.pdf]
//
// Exit status 0 after the report, 1 when reading or checking fails (one line
// on standard error says why), 2 without a list to check.
#include <iostream>
#include <optional>
#include <string>

#include "check/patrol.h"
#include "check/text_report.h"
#include "common/error.h"
#include "common/text.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"

namespace sorune {
namespace {

int run(int argc, char** argv) {
  const std::vector<AppointmentRecord> recs = clean(parse_pdf(argv[1]));
  std::optional<ShiftSchedule> shift;
  if (argc >= 3) shift = parse_shift(argv[2]);
  const ShiftSchedule* sp = shift ? &*shift : nullptr;
  const PatrolResult result = patrol(recs, sp, &S());
  std::cout << check::report(recs, result.issues, result.infos, sp) << "\n";
  return 0;
}

// The failure trace folded onto one line: its context lines and the final
// "{kind}: {message}" line, joined by " / ", without the heading line.
std::string one_line(const std::string& trace) {
  std::string out, line;
  bool heading = true;
  auto flush = [&] {
    std::string t = text::trim(line);
    line.clear();
    const bool skip = heading && t.rfind("Failure trace", 0) == 0;
    heading = false;
    if (skip || t.empty()) return;
    if (!out.empty()) out += " / ";
    out += t;
  };
  for (char c : trace) {
    if (c == '\n' || c == '\r') {
      flush();
    } else {
      line += c;
    }
  }
  flush();
  return out;
}

}  // namespace
}  // namespace sorune

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "使い方: miora 予約一覧.pdf [勤務予定表.pdf]\n";
    return 2;
  }
  try {
    return sorune::run(argc, argv);
  } catch (...) {
    std::cerr << "miora: " << sorune::one_line(sorune::failure_trace_current()) << "\n";
    return 1;
  }
}
