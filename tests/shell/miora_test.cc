// Runs the built miora command on PDFs drawn for the purpose, as a user
// would, with clinic settings of its own in a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "tests/fixtures/pdf_writer.h"
#include "tests/fixtures/shift_pdf.h"
#include "tests/fixtures/vantoza_pdf.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/shell_line.h"

namespace sorune {
namespace {

// A small clinic: two DH chairs, one Dr chair, one counseling room, open
// 9:00-10:00 in 30-minute slots, staff double bookings reported as 注意.
constexpr const char* kSettings = R"({
  "clinic_name": "テスト歯科",
  "open_hours": [["09:00", "10:00"]],
  "lunch_window": [],
  "slot_min": 30,
  "max_treatment": 2,
  "max_counseling": 1,
  "counseling_rooms": ["カウンセリング1"],
  "chair_groups": [{"role": "DH", "chairs": ["DH1", "DH2"]}, {"role": "Dr", "chairs": ["Dr1"]}],
  "staff_alias": {},
  "shoshin_link": {"enabled": false},
  "required_staff": [],
  "staff_double_booking": {"enabled": true, "level": "注意", "ignore_staff": []},
  "closed_day_booking": {"enabled": true, "level": "エラー"},
  "chair_buffer": {"enabled": false},
  "treatment_minutes": {"enabled": false},
  "treatment_constraints": {"enabled": false},
  "isolated_gap": {"enabled": false},
  "chair_balance": {"enabled": false}
})";

fixtures::ListPrintRow booking(const std::string& date, const std::string& time, const std::string& no,
                               const std::string& name, const std::string& staff, const std::string& chair,
                               const std::string& procedure, const std::string& complaint = "",
                               const std::string& caution = "") {
  fixtures::ListPrintRow r;
  r.cells = {{"予約日", date},  {"予約時間", time},   {"区分", "再診"},   {"患者No", no},
             {"氏名", name},    {"スタッフ", staff},  {"チェア", chair},  {"処置名", procedure},
             {"主訴", complaint}, {"要注意", caution}};
  return r;
}

// Monday 6 July: 佐藤 on two patients at once, a counseling room printed in
// half-width katakana, the director booked past his hours and past closing
// time without a procedure. Tuesday 7 July, a closed day: a home visit and
// a booking without staff.
fixtures::ListDocument two_days() {
  fixtures::ListDocument doc;
  doc.clinic = "テスト歯科";
  doc.rows = {
      booking("令和8.07.06", "9:00～9:30", "100001", "山田　太郎", "佐藤", "DH1", "SRP", "", "★"),
      booking("", "9:00～9:30", "100003", "高橋　葵", "山本", "ｶｳﾝｾﾘﾝｸﾞ1", "矯正相談"),
      booking("", "9:15～9:45", "100002", "鈴木　花子", "佐藤", "DH2", "PMTC"),
      booking("", "9:30～10:30", "100004", "伊藤　誠", "院長", "Dr1", ""),
      booking("令和8.07.07", "9:00～9:30", "100005", "中村　一", "木村", "訪問", "訪問診療", "義歯"),
      booking("", "9:00～9:30", "100006", "小林　二郎", "", "DH1", "TBI"),
  };
  return doc;
}

fixtures::ShiftDocument july() {
  fixtures::ShiftDocument doc;
  fixtures::ShiftPrintPage page;
  page.heading = {"2026年7月 勤務予定表"};
  page.tables = {{{
      {{"日"}, {"曜"}, {"備考"}, {"院長"}, {"DH.佐藤"}, {"TC.山本"}},
      {{"6"}, {"月"}, {""}, {"9:00～9:30"}, {"9:00～10:00"}, {"9:00～10:00"}},
      {{"7"}, {"火"}, {"休診"}, {""}, {""}, {""}},
  }}};
  doc.pages = {page};
  return doc;
}

class MioraCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(files::to_path(data_dir_));
    settings(kSettings);
  }
  void settings(const std::string& json) { files::write_all(files::join(data_dir_, "医院設定.json"), json); }

  // Runs miora with the arguments (already quoted); returns its exit status.
  int run(const std::string& args) {
    std::string cmd = std::string("\"") + SORUNE_MIORA + "\" " + args + " > \"" + dir_.sub("stdout.txt") +
                      "\" 2> \"" + dir_.sub("stderr.txt") + "\"";
    return test_util::run_shell(cmd);
  }
  std::string q(const std::string& name) { return "\"" + dir_.sub(name) + "\""; }
  std::string out() { return test_util::lf_lines(files::read_all(dir_.sub("stdout.txt"))); }
  std::string err() { return test_util::lf_lines(files::read_all(dir_.sub("stderr.txt"))); }

  // The standard error holds exactly one line, which names the command.
  void expect_one_line_failure() {
    const std::string e = err();
    EXPECT_EQ(e.rfind("miora: ", 0), 0u) << e;
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
    EXPECT_EQ(out(), "");
  }

  test_util::TempDir dir_;
  test_util::ScopedEnv home_{"SORUNE_HOME", dir_.sub("home")};
  const std::string data_dir_ = files::join(dir_.sub("home"), "sorune");
};

TEST_F(MioraCommandTest, PrintsTheReportOfAListAndItsShiftSchedule) {
  fixtures::list_pdf(two_days()).save(dir_.sub("予約一覧.pdf"));
  fixtures::shift_pdf(july()).save(dir_.sub("勤務予定表.pdf"));
  ASSERT_EQ(run(q("予約一覧.pdf") + " " + q("勤務予定表.pdf") + " ignored-extra-argument"), 0) << err();
  const std::string expected =
      files::read_all(files::join(SORUNE_SOURCE_DIR, "tests/check/data/miora_expected.txt"));
  EXPECT_EQ(out(), expected);
  EXPECT_EQ(err(), "");
}

TEST_F(MioraCommandTest, WithoutSchedule) {
  fixtures::ListDocument one = two_days();
  one.rows.resize(1);
  fixtures::list_pdf(one).save(dir_.sub("one.pdf"));
  ASSERT_EQ(run(q("one.pdf")), 0) << err();
  EXPECT_EQ(out().substr(0, out().find("\n【問題点】")),
            std::string(60, '=') + "\nミオラ結果\n対象: 令和8.07.06　予約件数: 1件　シフト表: なし\n" + std::string(60, '=') + "\n");
}

// A list whose table is there without any appointment (a closed week) is a
// real, empty list: the report of an empty run, status 0. A PDF without the
// list's table (the schedule named first, a letter) is the wrong file:
// status 1, and the line says so.
TEST_F(MioraCommandTest, AnEmptyListIsReportedAndAPdfWithoutTheListFails) {
  fixtures::list_pdf(two_days()).save(dir_.sub("予約一覧.pdf"));
  fixtures::shift_pdf(july()).save(dir_.sub("勤務予定表.pdf"));
  fixtures::ListDocument totals;  // the headings, then a totals row
  totals.rows = {booking("合計", "0件", "", "", "", "", "")};
  fixtures::list_pdf(totals).save(dir_.sub("合計だけ.pdf"));
  fixtures::ListDocument closed;  // the headings boxed, no row at all
  closed.layout.closing_rule = true;
  fixtures::list_pdf(closed).save(dir_.sub("休診週.pdf"));
  fixtures::PdfWriter letter;  // text without any rule
  letter.add_page();
  letter.text_top(40, 40, "予約日 予約時間 のお知らせ");
  letter.save(dir_.sub("お知らせ.pdf"));
  fixtures::ListDocument headings_only;  // one rule, the headings under it
  fixtures::list_pdf(headings_only).save(dir_.sub("見出しだけ.pdf"));

  const std::string empty_report = std::string(60, '=') + "\nミオラ結果\n対象: —　予約件数: 0件　シフト表: なし\n" +
                                   std::string(60, '=') + "\n\n【問題点】エラー 0件 / 警告・注意 0件\n\n  問題は見つかりませんでした。\n";
  struct Case {
    std::string args;
    bool empty_run;  // else a failure naming the mistake
  };
  const Case cases[] = {
      {q("合計だけ.pdf"), true},
      {q("休診週.pdf"), true},
      {q("勤務予定表.pdf") + " " + q("予約一覧.pdf"), false},
      {q("見出しだけ.pdf"), true},
      {q("お知らせ.pdf"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    if (c.empty_run) {
      ASSERT_EQ(run(c.args), 0) << err();
      EXPECT_EQ(out(), empty_report);
      EXPECT_EQ(err(), "");
      continue;
    }
    EXPECT_EQ(run(c.args), 1);
    expect_one_line_failure();
    EXPECT_NE(err().find("予約一覧の読み込み: "), std::string::npos) << err();
    EXPECT_NE(err().find("ReadError: 予約一覧の表が見つかりません。1つ目に予約一覧のPDF、2つ目に勤務予定表のPDFを指定しているか"),
              std::string::npos)
        << err();
  }
}

TEST_F(MioraCommandTest, FailuresEndWithOneLineAndStatus1) {
  fixtures::list_pdf(two_days()).save(dir_.sub("予約一覧.pdf"));
  files::write_all(dir_.sub("壊れた.pdf"), "%PDF-1.4\ngarbage");

  EXPECT_EQ(run(q("壊れた.pdf")), 1);
  expect_one_line_failure();

  EXPECT_EQ(run(q("予約一覧.pdf") + " " + q("無い勤務予定表.pdf")), 1);
  expect_one_line_failure();
}

TEST_F(MioraCommandTest, WithoutArgumentsPrintsUsageAndExits2) {
  EXPECT_EQ(run(""), 2);
  EXPECT_NE(err().find("使い方: miora"), std::string::npos) << err();
  EXPECT_EQ(out(), "");
}


// The sample clinic shipped for newcomers: its report (which holds every
// category of the engine, see sample_clinic_test) stays as reviewed.
TEST_F(MioraCommandTest, SampleClinicReportAsReviewed) {
  const std::string sample = files::join(SORUNE_SOURCE_DIR, "resources/sample");
  test_util::ScopedEnv sample_home{"SORUNE_HOME", sample};
  ASSERT_EQ(run("\"" + files::join(sample, "予約一覧_サンプル.pdf") + "\" \"" +
                files::join(sample, "勤務予定表_サンプル.pdf") + "\""),
            0)
      << err();
  const std::string expected =
      files::read_all(files::join(SORUNE_SOURCE_DIR, "tests/check/data/sample_clinic_expected.txt"));
  EXPECT_EQ(out(), expected);
}

}  // namespace
}  // namespace sorune
