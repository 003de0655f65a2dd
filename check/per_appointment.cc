// The tests on single appointments and the special-slot block.
#include "check/day.h"
#include "common/text.h"

namespace sorune::check {

// Runs each booking of the day through a row of independent tests, so one booking can yield
// several findings, each carrying a reference to that booking. The opening spans are copied once
// before the loop, and times are compared as minutes from the day while messages show the record's
// own text. list_special_slots reports no issues: it turns the day's special bookings into the
// lines of one info block and adds nothing when there are none.
void check_each_appointment(Day& day) {
  const std::string hours = day.settings.open_hours_text();
  std::vector<std::pair<int, int>> open;
  for (const ClockSpan& pair : day.settings.open_hours) open.emplace_back(pair.from, pair.to);

  for (const AppointmentRecord* r : day.all) {
    const std::string& date = day.date;
    const std::string who = r->name() + "(" + r->patient_no() + ")";
    const std::string span = r->start() + "～" + r->end();
    const std::string chair = "[" + r->chair() + "]";
    // Every finding here is about this one booking.
    auto about = [&] { return std::vector<BookingRef>{booking_ref(*r)}; };
    if (r->staff().empty()) {
      day.issue(Severity::warning(), Category::kStaffMissing, date + " " + span + " " + who + " " + chair + " スタッフが空欄です", about());
    }
    if (r->procedure().empty()) {
      day.issue(Severity::warning(), Category::kProcedureMissing, date + " " + span + " " + who + " " + chair + " 処置名が空欄です", about());
    }
    const int s = day.start(r);  // read once for the run by the frame
    const int e = day.end(r);
    // Equal times count as reversed too, so a booking of zero length is reported. The later tests
    // still run on it.
    if (e <= s) {
      day.issue(Severity::error(), Category::kTimeReversed, date + " " + who + ": " + span + " 終了が開始より前です", about());
    }
    bool inside = false;
    // The booking must lie wholly within one opening span. With spans 540 to 780 and 840 to 1080,
    // a booking from 750 to 870 starts and ends in open time yet fits neither, so it is reported.
    // Touching either edge is allowed.
    for (const auto& [o, c] : open) inside = inside || (o <= s && e <= c);
    if (!inside) {
      day.issue(Severity::warning(), Category::kOutsideHours, date + " " + span + " " + who + " " + chair + " 診療時間(" + hours + ")外の予約です", about());
    }
    if (!r->caution().empty()) {
      day.issue(Severity::note(), Category::kCautionPatient, date + " " + span + " " + who + ": 要注意フラグあり", about());
    }
    if (r->date_doubtful) {
      day.issue(Severity::error(), Category::kDateDoubtful,
                date + " " + r->start() + "～ " + who +
                    " の行から時刻が巻き戻っています。PDFの日付読み取りに失敗し別の日が合算されている可能性があります。"
                    "この日の判定は参考にせず、PDFを書き出し直しても同じときは、そのPDFを添えて、soruneを医院に入れた方（設定をした担当の方）にご連絡ください",
                about());
    }
  }
}

void list_special_slots(Day& day) {
  if (day.special.empty()) return;
  std::vector<std::string> lines;
  for (const AppointmentRecord* r : day.special) {
    std::string line = "  " + r->start() + "～" + r->end() + " [" + r->chair() + "] " + r->name() + "(" +
                       r->patient_no() + ") " + r->procedure() + " " + r->complaint();
    // Trailing white space goes, so an empty complaint leaves no blank at the end.
    lines.push_back(text::trim_end(line));
  }
  day.info(InfoKind::kSpecialSlots, day.date + " 特殊枠", std::move(lines));
}

}  // namespace sorune::check
