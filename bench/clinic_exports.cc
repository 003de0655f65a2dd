/*
 * Generates synthetic appointment books as CSV, workbook and PDF data. The realistic books come
 * from clinic_day, called once per open day with one Rng and one row counter passed by reference,
 * so both carry on from day to day. The crowded, conflicting and repeated-staff books draw nothing
 * at random and compute each booking from its index. Text is assembled in UTF-8; the CSV writers
 * pass it through to_cp932, whole or in pieces, while the workbook stays UTF-8. The PDF list
 * instead multiplies the rows of a JSON sample.
 */
#include "bench/clinic_exports.h"

#include <unicode/ucnv.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench/bench_random.h"
#include "bench/zip_writer.h"
#include "common/files.h"
#include "common/json.h"
#include "tests/fixtures/vantoza_pdf.h"

namespace sorune::bench {

namespace {

using namespace std::chrono;

const char* const kTitle = "予約一覧（ハクモクレン予約帳）\r\n出力日時 2026/06/30 18:05\r\n\r\n";
// Fifteen columns, matched by position: each CSV row built below must supply its fields in this
// order, leaving empty ones between commas.
const char* const kHeader =
    "予約日,予約時間,ユニット,患者番号,患者氏名,フリガナ,性別,年齢,担当者,治療内容,主訴,メモ,注意,予約区分,状態\r\n";

// Takes minutes since midnight and leaves the hour unpadded: 540 gives 9:00 and 1035 gives 17:15.
std::string hm(int minutes) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, minutes % 60);
  return buf;
}

std::string to_cp932(const std::string& utf8) {
  UErrorCode err = U_ZERO_ERROR;
  // The text used here shrinks or keeps its length in cp932 (a kanji goes from three bytes to two,
  // ASCII stays at one), so the input size plus a little slack is enough room.
  std::string out(utf8.size() + 16, '\0');
  int32_t n = ucnv_convert("cp932", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                           static_cast<int32_t>(utf8.size()), &err);
  if (U_FAILURE(err)) throw std::runtime_error("cp932 への変換に失敗しました");
  // ucnv_convert returns the length it wrote, so the unused tail of the buffer is cut off here;
  // otherwise NUL bytes would end up in the export.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The day as the system writes it: 2026/07/06(月).
std::string date_text(sys_days d) {
  static const char* kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  const year_month_day ymd(d);
  char date[64];
  std::snprintf(date, sizeof date, "%04d/%02u/%02u(%s)", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), kWeekdays[weekday(d).c_encoding()]);
  return date;
}

// One open day of the nine-unit clinic, in UTF-8; `rows` counts the rows.
std::string clinic_day(sys_days d, Rng& rng, long& rows) {
  // Units 1 and 2 take these two names and units 3 to 9 the seven below, so the array sizes are
  // tied to the unit numbers tested in the loop.
  static const char* kDr[] = {"院長", "副院長"};
  static const char* kDh[] = {"鈴木", "田中", "佐藤", "高橋", "伊藤", "渡辺", "山本"};
  static const char* kDrWork[] = {"根管治療", "抜歯", "CR充填", "義歯調整", "インプラント"};
  static const char* kDhWork[] = {"SRP", "PMTC", "定期検診", "クリーニング", "TBI", "歯周検査"};
  const std::string date = date_text(d);
  std::string out;
  // Numbers 10 and 11 are not chairs but the counseling rooms, written as 相談室1 and 相談室2.
  for (int unit = 1; unit <= 11; ++unit) {
    const bool counseling = unit > 9;
    for (int t = 9 * 60; t < 17 * 60 + 30;) {
      const int len = counseling ? 60 : 15 * rng.range(2, 4);
      // The first booking that would run past 17:30 ends the unit's day; no shorter one is tried
      // in its place.
      if (t + len > 17 * 60 + 30) break;
      const int patient = rng.range(1, 30000);
      const bool dr = unit <= 2;
      std::string staff = counseling ? "TC" : dr ? kDr[unit - 1] : kDh[unit - 3];
      std::string work = counseling ? "カウンセリング" : dr ? kDrWork[rng.range(0, 4)] : kDhWork[rng.range(0, 5)];
      std::string chair = counseling ? "相談室" + std::to_string(unit - 9) : "ユニット" + std::to_string(unit);
      // Number, name, sex and age all derive from `patient`, so a patient who returns keeps the
      // same details: 95 becomes number 100095, 男性, 8歳. No field may contain a line break, because
      // write_long_csv cuts days at row ends.
      out += date + "," + hm(t) + "～" + hm(t + len) + "," + chair + "," + std::to_string(100000 + patient) + ",患者　" +
             std::to_string(patient) + ",カンジャ," + (patient % 2 ? "男性" : "女性") + "," +
             std::to_string(patient % 90 + 3) + "歳," + staff + "," + work + "," + (rng.chance(20) ? "痛み" : "") + "," +
             (rng.chance(5) ? "\"前回、出血多め\"" : "") + "," + (rng.chance(3) ? "要注意" : "") + "," +
             (rng.chance(10) ? "初診" : "再診") + "," + (rng.chance(3) ? "キャンセル" : "来院予定") + "\r\n";
      ++rows;
      t += len + (rng.chance(15) ? 15 : 0);
    }
  }
  return out;
}

// Booking k of the conflict day: unit k mod 9, starting every five minutes
// from 9:00 to 17:15 in turn, 15 minutes long, patient k.
struct ConflictBooking {
  std::string time, unit, patient_no, name, staff;
};

// Start times wrap after 900 bookings and staff names after 1000, while patient numbers keep
// rising. For k = 905, 905 / 9 is 100, which wraps to 0 and gives 9:00, and 905 % 9 is 5, which
// gives ユニット6; the staff is 担当905.
ConflictBooking conflict_booking(int k) {
  const int start = 9 * 60 + 5 * ((k / 9) % 100);
  return {hm(start) + "～" + hm(start + 15), "ユニット" + std::to_string(k % 9 + 1), std::to_string(200000 + k),
          "患者　" + std::to_string(k), "担当" + std::to_string(k % 1000)};
}

// The text is inserted without escaping, so callers must pass none that contains < or &.
std::string xml_cell(const std::string& text) {
  return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

}  // namespace

std::string four_month_csv(int* rows_out) {
  Rng rng(20260701);
  std::string out = std::string(kTitle) + kHeader;
  long rows = 0;
  for (sys_days d = sys_days(2026y / July / 1); d <= sys_days(2026y / October / 31); d += days(1)) {
    // Sundays are closed and add no rows.
    if (weekday(d).c_encoding() != 0) out += clinic_day(d, rng, rows);
  }
  *rows_out = static_cast<int>(rows);
  return to_cp932(out);
}

void write_long_csv(const std::string& path, std::size_t bytes, long max_lines, long* rows_out) {
  std::ofstream file(path, std::ios::binary);
  Rng rng(20260701);
  std::string head = to_cp932(std::string(kTitle) + kHeader);
  file << head;
  std::size_t written = head.size();
  long rows = 0;
  // Two title lines, the blank line and the column header. With max_lines at 50,000 this leaves
  // room for 49,996 bookings.
  const long head_lines = 4;
  // Both limits are tested before a day is added, so the file may pass `bytes` by part of a day,
  // whereas the line limit is kept exactly by the cut below.
  for (sys_days d = sys_days(2026y / July / 1); written < bytes && head_lines + rows < max_lines; d += days(1)) {
    if (weekday(d).c_encoding() == 0) continue;
    std::string day = clinic_day(d, rng, rows);
    // Cut the day at the line limit.
    for (std::size_t at = day.size(); head_lines + rows > max_lines; --rows) {
      // Starting the search three bytes back skips the last row's own line end and finds the one
      // before it. One always exists, since the loop condition guarantees room for at least one
      // row of this day.
      at = day.rfind("\r\n", at - 3);
      day.resize(at + 2);
    }
    // Converted only after the cut, so that `written` counts the cp932 bytes that reach the file.
    day = to_cp932(day);
    file << day;
    written += day.size();
  }
  // A stream that failed to open or to write stays failed, so this one check covers every earlier
  // step too.
  if (!file.flush()) throw std::runtime_error("書き込めません: " + path);
  *rows_out = rows;
}

std::string crowded_days_csv(int days_count, int per_day) {
  std::string out = std::string(kTitle) + kHeader;
  sys_days d = sys_days(2026y / July / 6);
  // `n` advances only on open days, so Sundays do not use up the count: 24 days from Monday, July
  // 6 end on Saturday, August 1.
  for (int n = 0; n < days_count; d += days(1)) {
    if (weekday(d).c_encoding() == 0) continue;
    for (int k = 0; k < per_day; ++k) {
      // Numbers run on across days to keep patients distinct: with 2,000 a day, booking 5 of the
      // second day is 302005.
      const std::string no = std::to_string(300000 + n * per_day + k);
      out += date_text(d) + ",10:00～10:30,ユニット3," + no + ",患者　" + no + ",カンジャ,女性,40歳,鈴木,定期検診,,,,再診,来院予定\r\n";
    }
    ++n;
  }
  return to_cp932(out);
}

std::string repeated_staff_csv(int bookings, int names) {
  std::string staff = "鈴木";
  for (int i = 1; i < names; ++i) staff += "、鈴木";
  std::string out = std::string(kTitle) + kHeader;
  for (int k = 0; k < bookings; ++k) {
    const std::string no = std::to_string(400000 + k);
    // Chairs repeat after nine bookings, so bookings 0, 9 and 18 share ユニット1.
    out += "2026/07/06(月),10:00～10:30,ユニット" + std::to_string(k % 9 + 1) + "," + no + ",患者　" + no +
           ",カンジャ,女性,40歳,\"" + staff + "\",定期検診,,,,再診,来院予定\r\n";
  }
  return to_cp932(out);
}

std::string one_day_conflict_csv(std::size_t bytes, int* rows_out) {
  std::string out = to_cp932(std::string(kTitle) + kHeader);
  int k = 0;
  // Each row is converted before it is appended, so the size compared is in cp932 bytes. The last
  // row may pass the target, and a target smaller than the header yields no rows.
  while (out.size() < bytes) {
    const ConflictBooking b = conflict_booking(k++);
    out += to_cp932("2026/07/06(月)," + b.time + "," + b.unit + "," + b.patient_no + "," + b.name +
                    ",カンジャ,女性,40歳," + b.staff + ",定期検診,,,,再診,来院予定\r\n");
  }
  *rows_out = k;
  return out;
}

std::string one_day_conflict_xlsx(int rows) {
  static const std::vector<std::string> kColumns = {"予約日", "予約時間", "ユニット", "患者番号", "患者氏名",
                                                    "担当者", "治療内容", "状態"};
  std::string data = "<row>";
  for (const std::string& c : kColumns) data += xml_cell(c);
  data += "</row>";
  for (int k = 0; k < rows; ++k) {
    const ConflictBooking b = conflict_booking(k);
    // The cells carry no references, so their order alone ties them to kColumns and must change
    // together with it.
    data += "<row>" + xml_cell("2026/07/06(月)") + xml_cell(b.time) + xml_cell(b.unit) + xml_cell(b.patient_no) +
            xml_cell(b.name) + xml_cell(b.staff) + xml_cell("定期検診") + xml_cell("来院予定") + "</row>";
  }
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // A reader follows the parts in a chain: the root relationships name the workbook, whose sheet's
  // r:id is looked up in the workbook's relationships to reach sheet1.xml. The ids and targets
  // must therefore agree.
  return deflated_zip({
      {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rels +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rels +
                              "\"><sheets><sheet name=\"予約一覧\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rels +
                                         "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + main +
                                       "\"><sheetData>" + data + "</sheetData></worksheet>"},
  });
}

void write_300_page_list(const std::string& sample_json, const std::string& path) {
  Json sample = json::parse(files::read_all(sample_json));
  Json rows = Json::array();
  // Passes over the sample until there are 300 pages of 44 rows, stopping partway through a pass
  // if need be. The sample must hold at least one row besides totals, or the count never grows.
  for (int copy = 0; rows.size() < 300 * 44; ++copy) {
    for (const Json& row : sample["rows"]) {
      if (rows.size() == 300 * 44) break;
      // Works on a copy, because each pass has to start again from the sample's original dates.
      Json r = row;
      // A row is its cells, or an object holding them with printing faults.
      Json& cells = r.is_object() ? r["cells"] : r;
      const std::string date = cells[0].get<std::string>();
      if (date == "合計") continue;  // the closing total line of the printout
      // Rows with an empty date cell are kept empty and so stay under the date printed above them.
      if (!date.empty()) {
        // 令和8.MM.DD of the fortnight, moved on by `copy` fortnights.
        int month = std::stoi(date.substr(std::string("令和8.").size(), 2));
        int day = std::stoi(date.substr(std::string("令和8.07.").size(), 2));
        year_month_day ymd(sys_days(2026y / month / day) + days(14 * copy));
        char buf[64];
        // Reiwa year 1 is 2019, hence the 2018: 2026 prints as 8.
        std::snprintf(buf, sizeof buf, "令和%d.%02u.%02u", static_cast<int>(ymd.year()) - 2018,
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        cells[0] = buf;
      }
      rows.push_back(r);
    }
  }
  // A new date must open each copy: the first row of the sample has one.
  sample["rows"] = rows;
  sample["period"] = "令和8.07.06～";
  fixtures::list_pdf(fixtures::list_from_json(sample)).save(path);
}

}  // namespace sorune::bench
