#include "import/parse_vantoza.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "common/text.h"
#include "tests/fixtures/vantoza_pdf.h"
#include "tests/fixtures/scoped_env.h"

namespace sorune {
namespace {

// ---- Pages built glyph by glyph ---------------------------------------------

// A page with rules at the given heights and glyphs placed by hand: every
// character of a text gets a box `size` high, 3 pt wide when half-width and
// 6 pt otherwise, laid left to right.
struct PageBuilder {
  PdfPage page;
  PageBuilder(std::vector<double> rules, double height = 842) {
    page.width = 595;
    page.height = height;
    for (double y : rules) page.segments.push_back({14, 585, y, y});
  }
  PageBuilder& put(double x, double top, const std::string& s, double size = 6) {
    for (char32_t cp : text::to_u32(s)) {
      const double w = (cp < 0x2E80 || (cp >= 0xFF61 && cp <= 0xFF9F)) ? size / 2 : size;
      page.glyphs.push_back({text::to_utf8(cp), x, x + w, top, top + size});
      x += w;
    }
    return *this;
  }
  PageBuilder& raw(const PdfGlyph& g) {
    page.glyphs.push_back(g);
    return *this;
  }
  std::vector<ListRow> rows() const { return internal::_page_rows(page, 1); }
};

// Rules of a heading band (60-76) and rows of 16 pt below it.
std::vector<double> table_rules(int rows) {
  std::vector<double> r{60};
  for (int i = 0; i <= rows; ++i) r.push_back(76 + 16.0 * i);
  return r;
}

TEST(ParseVantozaPage, ReadsColumnsOfOneRow) {
  PageBuilder b(table_rules(1));
  b.put(20, 62, "予約日").put(15, 78, "令和8.07.06").put(62, 78, "9:00～9:30").put(118, 78, "再診")
      .put(142, 78, "100234").put(181, 78, "山田　").put(181, 85, "太郎").put(373, 78, "DH佐藤")
      .put(402, 78, "DH1").put(427, 78, "SRP").put(562, 78, "★");
  std::vector<ListRow> rows = b.rows();
  ASSERT_EQ(rows.size(), 1u);
  const ListRow& r = rows[0];
  EXPECT_EQ(r["予約日"], "令和8.07.06");
  EXPECT_EQ(r["予約時間"], "9:00～9:30");
  EXPECT_EQ(r["区分"], "再診");
  EXPECT_EQ(r["患者No"], "100234");
  EXPECT_EQ(r["氏名"], "山田　太郎");  // two lines joined with nothing between
  EXPECT_EQ(r["スタッフ"], "DH佐藤");
  EXPECT_EQ(r["チェア"], "DH1");
  EXPECT_EQ(r["処置名"], "SRP");
  EXPECT_EQ(r["要注意"], "★");
  EXPECT_EQ(r["メール"], "");
  EXPECT_EQ(r.page, 1);
  EXPECT_THROW((void)r["無い列"], ValueError);
}

TEST(ParseVantozaPage, BandsRunBetweenRulesAndStop55PointsAboveTheBottom) {
  // Rules 60, 76, 92: bands 76-92 and 92-787 (842 - 55).
  PageBuilder b(table_rules(1));
  b.put(62, 62, "8:00～8:30");      // heading band: never read
  b.put(62, 89, "9:00～9:30");      // centre exactly on the rule 92: in both bands
  b.put(62, 100, "10:00～10:30");   // below the last rule
  b.put(62, 784, "11:00～12:00");   // centre 787, the limit: still read
  b.put(62, 784.5, "13:00～13:30");  // centre 787.5: beyond it
  std::vector<ListRow> rows = b.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["予約時間"], "9:00～9:30");
  EXPECT_EQ(rows[1]["予約時間"], "9:00～9:3010:00～10:3011:00～12:00");
}

TEST(ParseVantozaPage, LastRuleBelowTheMarginLeavesNoLastBand) {
  PageBuilder b({60, 76, 795}, 842);  // 795 > 842 - 55
  b.put(62, 80, "9:00～9:30").put(62, 797, "10:00～10:30");
  std::vector<ListRow> rows = b.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["予約時間"], "9:00～9:30");
}

TEST(ParseVantozaPage, FewerThanTwoRulesGiveNothing) {
  EXPECT_TRUE(PageBuilder({100}).put(62, 110, "9:00～9:30").rows().empty());
  EXPECT_TRUE(PageBuilder({}).put(62, 110, "9:00～9:30").rows().empty());
  // Two rules: the only band runs from the second one to the margin.
  EXPECT_EQ(PageBuilder({60, 76}).put(62, 700, "9:00～9:30").rows().size(), 1u);
}

// The list's table is told by its headings under the first rule, each in
// its own column, and by nothing else: a ruled page of other headings (a
// shift schedule), headings above the rule, or in the wrong columns, is no
// list.
TEST(ParseVantozaPage, TheListsHeadingsUnderTheFirstRuleMarkItsTable) {
  struct Case {
    const char* what;
    std::vector<double> rules;
    std::vector<std::pair<double, std::string>> headings;  // x, text; all at top 62
    bool table;
  };
  const std::vector<Case> cases = {
      {"both headings in the heading band", table_rules(0), {{20, "予約日"}, {62, "予約時間"}, {402, "チェア"}}, true},
      {"a heading printed with a space", table_rules(0), {{20, "予約 日"}, {62, "予約時間"}}, true},
      {"one rule, the headings under it", {60}, {{20, "予約日"}, {62, "予約時間"}}, true},
      {"only one of the two", table_rules(0), {{20, "予約日"}, {62, "時間"}}, false},
      {"the headings in each other's columns", table_rules(0), {{20, "予約時間"}, {70, "予約日"}}, false},
      {"a schedule's headings", table_rules(0), {{20, "日"}, {62, "曜"}, {118, "院長"}}, false},
      {"no rule at all", {}, {{20, "予約日"}, {62, "予約時間"}}, false},
      {"the headings above the first rule", {70, 86}, {{20, "予約日"}, {62, "予約時間"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageBuilder b(c.rules);
    for (const auto& [x, text] : c.headings) b.put(x, 62, text);
    EXPECT_EQ(internal::_has_list_heading(b.page), c.table);
  }
}

TEST(ParseVantozaPage, RulesDrawnInPiecesCountOnceAndOnlyHorizontalOnesCount) {
  PageBuilder b({60, 76, 92});
  b.page.segments.push_back({300, 585, 76.04, 76.04});  // the same rule, second piece
  b.page.segments.push_back({100, 100, 60, 400});       // vertical column line
  b.page.segments.push_back({100, 200, 84, 84.49});     // nearly flat: still a rule
  b.put(62, 78, "9:00～9:30").put(62, 86, "9:30～10:00");
  std::vector<ListRow> rows = b.rows();
  ASSERT_EQ(rows.size(), 2u);  // bands 76-84 and 84-92; 92-787 holds nothing
  EXPECT_EQ(rows[0]["予約時間"], "9:00～9:30");
  EXPECT_EQ(rows[1]["予約時間"], "9:30～10:00");
}

TEST(ParseVantozaPage, RoundsHalvesToEven) {
  // A rule at 100.25 rounds to 100.2, so a glyph centred at 100.22 lies
  // below it and reads with the second row.
  PageBuilder b({60, 76, 100.25});
  b.put(62, 80, "9:00～9:30");
  b.put(62, 100.22 - 3, "10:00～10:30");
  std::vector<ListRow> rows = b.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]["予約時間"], "10:00～10:30");

  // Tops 12.5 and 12.4 both round to 12, so the two glyphs order by x.
  PageBuilder c(table_rules(1));
  c.put(62, 80, "9:00～9:30").put(118, 80.5, "再").put(124, 80.4, "診");
  EXPECT_EQ(c.rows().at(0)["区分"], "再診");
}

TEST(ParseVantozaPage, HalfWidthRunsStayTogetherByTheirCentre) {
  struct Case {
    const char* label;
    double second_x;  // where the second part of the number starts
    std::string no, name;
  };
  // "1002345" is 21 pt wide from 160; the part "67" goes wherever its
  // cluster's centre lies.
  const std::vector<Case> cases = {
      {"gap 2.4 joins", 160 + 21 + 2.4, "100234567", "山田"},
      {"overlap joins", 160 + 21 - 1, "100234567", "山田"},
      {"gap 2.5 splits", 160 + 21 + 2.5, "1002345", "67山田"},
  };
  for (const Case& c : cases) {
    PageBuilder b(table_rules(1));
    b.put(62, 80, "9:00～9:30").put(160, 80, "1002345").put(c.second_x, 80, "67").put(181, 87, "山田");
    std::vector<ListRow> rows = b.rows();
    ASSERT_EQ(rows.size(), 1u) << c.label;
    EXPECT_EQ(rows[0]["患者No"], c.no) << c.label;
    EXPECT_EQ(rows[0]["氏名"], c.name) << c.label;
  }

  // Full-width glyphs never join: each goes to its own column.
  PageBuilder f(table_rules(1));
  f.put(62, 80, "9:00～9:30").put(130, 80, "初診");  // 初 centre 133 (区分), 診 139 (区分)
  f.put(137 + 40, 80, "山");                          // centre 180: 氏名
  EXPECT_EQ(f.rows().at(0)["区分"], "初診");
  EXPECT_EQ(f.rows().at(0)["氏名"], "山");

  // Half-width katakana and ASCII are half-width; a full-width letter is not.
  PageBuilder k(table_rules(1));
  k.put(62, 80, "9:00～9:30").put(403, 80, "ｶｳﾝｾﾘﾝｸﾞ1");  // 27 pt run centred at 416.5
  EXPECT_EQ(k.rows().at(0)["チェア"], "ｶｳﾝｾﾘﾝｸﾞ1");
}

TEST(ParseVantozaPage, ColumnBoundsAreInclusiveOnTheRight) {
  PageBuilder b(table_rules(1));
  b.put(62, 80, "9:00～9:30");
  b.raw({"A", 58, 62, 84, 90});       // centre 60: 予約日
  b.raw({"B", 58.02, 62, 82, 88});    // centre 60.01: 予約時間, on a line below the range
  b.raw({"C", 9998, 10000, 80, 86});  // centre 9999: 要注意
  b.raw({"D", 9999, 10001, 86, 92});  // centre 10000: dropped
  const ListRow r = b.rows().at(0);
  EXPECT_EQ(r["予約日"], "A");
  EXPECT_EQ(r["予約時間"], "9:00～9:30B");
  EXPECT_EQ(r["要注意"], "C");
}

TEST(ParseVantozaPage, KeepsOnlyBandsWithATimeRange) {
  PageBuilder b(table_rules(6));
  b.put(62, 78, "9:00～9:30");
  b.put(62, 94, "9:00 ～ 9:30");       // spaces around the tilde
  b.put(62, 110, "9:00〜9:30");        // wave dash, not the full-width tilde
  b.put(15, 126, "合計").put(62, 126, "12件");
  b.put(62, 142, "予約9:00～9:30まで");  // a range anywhere in the text counts
  b.put(62, 158, "　").put(142, 158, "1");  // blank time column
  std::vector<ListRow> rows = b.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["予約時間"], "9:00～9:30");
  EXPECT_EQ(rows[1]["予約時間"], "予約9:00～9:30まで");
}

TEST(ParseVantozaPage, TrimsWhiteSpaceIdeographicSpaceIncluded) {
  PageBuilder b(table_rules(1));
  b.put(62, 80, "9:00～9:30").put(181, 80, "　山田　");
  EXPECT_EQ(b.rows().at(0)["氏名"], "山田");
}

TEST(ParseVantozaPage, AGlyphOfSeveralCharactersInABandFailsTheRead) {
  PageBuilder ok(table_rules(1));
  ok.put(62, 80, "9:00～9:30").raw({"fi", 20, 26, 62, 68});  // in the heading band: not looked at
  EXPECT_EQ(ok.rows().size(), 1u);

  // The message says where the glyph sits on the printout (427 pt from the
  // left and 80 pt from the top are about 151 mm and 28 mm) and names a
  // glyph without text by its number, so that someone can find it.
  struct Case {
    std::string text;
    int glyph_id;
    std::string message;
  };
  const std::string where = "予約一覧の 1 ページ、上から約 28 mm・左から約 151 mm の所に、";
  const std::vector<Case> cases = {
      {"fi", -1, where + "1 文字として読めない字があります（「fi」が 1 つの字になっています）。"},
      {"", 123, where + "文字として読み取れない字があります（グリフ番号 123。PDF にこの字の文字の情報が入っていません）。"},
      {"", -1, where + "文字として読み取れない字があります（PDF にこの字の文字の情報が入っていません）。"},
      {"a\n\xFF", -1, where + "1 文字として読めない字があります（「a\\x0A\\xFF」が 1 つの字になっています）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PdfGlyph glyph{c.text, 427, 433, 80, 86};
    glyph.glyph_id = c.glyph_id;
    PageBuilder b(table_rules(1));
    b.put(62, 80, "9:00～9:30").raw(glyph);
    try {
      b.rows();
      ADD_FAILURE() << "read";
    } catch (const ReadError& e) {
      EXPECT_EQ(std::string(e.what()),
                c.message + "予約一覧を出し直しても同じときは、このファイルを添えて、soruneを医院に入れた方にご連絡ください。");
    }
  }
}

// ---- clean -------------------------------------------------------------------

ListRow row(const std::string& date, const std::string& time, const std::string& chair = "DH1",
            const std::string& no = "", const std::string& name = "") {
  ListRow r;
  r["予約日"] = date;
  r["予約時間"] = time;
  r["チェア"] = chair;
  r["患者No"] = no;
  r["氏名"] = name;
  return r;
}

TEST(ParseVantozaClean, FillsEveryFieldFromItsColumn) {
  ListRow r = row("令和8.07.06", "9:00～9:30", "DH1", "100234", "山田　太郎");
  r["区分"] = "再診";
  r["かな氏名"] = "ﾔﾏﾀﾞ ﾀﾛｳ";
  r["性別"] = "男";
  r["年齢"] = "45";
  r["メール"] = "y@example.jp";
  r["電話番号"] = "090-0000-0000";
  r["スタッフ"] = "佐藤";
  r["処置名"] = "SRP";
  r["主訴"] = "歯石";
  r["アポ指示日"] = "1W";
  r["リコール月"] = "3";
  r["特記事項"] = "車いす";
  r["要注意"] = "★";
  const std::vector<AppointmentRecord> recs = clean({r});
  ASSERT_EQ(recs.size(), 1u);
  const AppointmentRecord& a = recs[0];
  const std::vector<std::string> want = {"令和8.07.06", "9:00", "9:30", "再診", "100234", "山田　太郎", "男",
                                         "45", "佐藤", "DH1", "SRP", "歯石", "車いす", "★"};
  for (std::size_t i = 0; i < kFieldCount; ++i) EXPECT_EQ(a.fields[i], want[i]) << OUT_FIELDS[i];
  EXPECT_FALSE(a.date_doubtful);
}

TEST(ParseVantozaClean, TakesTheFirstRangeAsPrinted) {
  // A merged band: the upper row's text runs straight into the lower one's.
  const auto recs = clean({row("令和8.07.06", "9:00～9:3010:00～10:30")});
  EXPECT_EQ(recs[0].start(), "9:00");
  EXPECT_EQ(recs[0].end(), "9:30");
}

TEST(ParseVantozaClean, CarriesTheDateForwardAndDropsWhiteSpaceInIt) {
  const auto recs = clean({row("", "9:00～9:30"), row("令和8. 07.　06", "9:00～9:30"), row("", "10:00～10:30"),
                           row(" ", "11:00～11:30"), row("令和8.07.07", "9:00～9:30"), row("", "9:30～10:00")});
  const std::vector<std::string> dates = {"", "令和8.07.06", "令和8.07.06", "令和8.07.06", "令和8.07.07",
                                          "令和8.07.07"};
  ASSERT_EQ(recs.size(), dates.size());
  for (std::size_t i = 0; i < dates.size(); ++i) EXPECT_EQ(recs[i].date(), dates[i]) << i;
}

TEST(ParseVantozaClean, MovesAsciiDigitsFromTheNameToThePatientNumber) {
  struct Case {
    std::string no, name, want_no, want_name;
  };
  const std::vector<Case> cases = {
      {"1002345", "67山田　太郎", "100234567", "山田　太郎"},
      {"1002", "山1田2", "100212", "山田"},
      {"", "山田 5", "5", "山田"},
      {"100", "山田２世", "100", "山田２世"},  // full-width digits stay in the name
      {" 100 ", "", "100", ""},
  };
  for (const Case& c : cases) {
    const auto recs = clean({row("令和8.07.06", "9:00～9:30", "DH1", c.no, c.name)});
    EXPECT_EQ(recs[0].patient_no(), c.want_no) << c.name;
    EXPECT_EQ(recs[0].name(), c.want_name) << c.name;
  }
}

TEST(ParseVantozaClean, SpellsOutHalfWidthCounselingChairs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ｶｳﾝｾﾘﾝｸﾞ1", "カウンセリング1"},
      {"ｳﾝｾﾘﾝｸﾞ2", "カウンセリング2"},   // leading ｶ cut off
      {"ｶｳﾝｾﾘﾝｸ2", "カウンセリング2"},    // voiced mark missing
      {"ｳﾝｾﾘﾝｸ1", "カウンセリング1"},
      {"ｶｳﾝｾﾘﾝｸﾞ12", "カウンセリング1"},  // only the first digit counts
      {"Cｶｳﾝｾﾘﾝｸﾞ2室", "カウンセリング2"},
      {"カウンセリング2", "カウンセリング2"},  // full-width: left alone
      {"ｶｳﾝｾﾘﾝｸﾞ", "ｶｳﾝｾﾘﾝｸﾞ"},            // no digit: no match
      {"DH1", "DH1"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(clean({row("令和8.07.06", "9:00～9:30", in)})[0].chair(), want) << in;
  }
}

TEST(ParseVantozaClean, FlagsATimeJumpOfMoreThanTwoHoursUnderOneDate) {
  struct Case {
    std::vector<ListRow> rows;
    std::vector<bool> flags;
  };
  const std::vector<Case> cases = {
      {{row("令和8.07.06", "10:00～10:30"), row("", "7:59～8:30")}, {false, true}},     // 121 back
      {{row("令和8.07.06", "10:00～10:30"), row("", "8:00～8:30")}, {false, false}},    // exactly 120
      {{row("令和8.07.06", "17:00～17:30"), row("令和8.07.07", "9:00～9:30")}, {false, false}},
      // Each record is compared with its direct predecessor, flagged or not.
      {{row("令和8.07.06", "17:00～17:30"), row("", "9:00～9:30"), row("", "9:30～10:00"), row("", "6:00～6:30")},
       {false, true, false, true}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto recs = clean(cases[k].rows);
    ASSERT_EQ(recs.size(), cases[k].flags.size());
    for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].date_doubtful, cases[k].flags[i]) << k << "/" << i;
  }
}

// ---- Whole PDFs ------------------------------------------------------------------

using fixtures::ListPrintRow;

ListPrintRow print_row(std::map<std::string, std::string> cells) {
  ListPrintRow r;
  r.cells = std::move(cells);
  return r;
}

TEST(ParseVantozaPdf, ReadsAPrintedListAcrossPages) {
  fixtures::ListDocument doc;
  doc.clinic = "テスト歯科";
  doc.period = "令和8.07.06～令和8.07.07";
  doc.printed_at = "2026/07/05 18:02";  // footer, below the margin
  doc.layout.rows_per_page = 4;
  doc.rows = {
      print_row({{"予約日", "令和8.07.06"}, {"予約時間", "9:00～9:30"}, {"区分", "再診"}, {"患者No", "100234"},
                 {"氏名", "山田　太郎"}, {"かな氏名", "ﾔﾏﾀﾞ ﾀﾛｳ"}, {"性別", "男"}, {"年齢", "45"},
                 {"電話番号", "090-1234-5678"}, {"スタッフ", "DH佐藤"}, {"チェア", "DH1"}, {"処置名", "SRP"},
                 {"主訴", "歯石除去"}, {"要注意", "★"}}),
      // Counseling room printed in half-width katakana, wrapping in its cell.
      print_row({{"予約時間", "9:00～10:00"}, {"患者No", "100555"}, {"氏名", "鈴木　花子"}, {"スタッフ", "TC高橋"},
                 {"チェア", "ｶｳﾝｾﾘﾝｸﾞ1"}, {"処置名", "矯正相談"}}),
      print_row({{"予約時間", "10:00～10:30"}, {"患者No", "100777"}, {"氏名", "佐々木　一"}, {"スタッフ", "院長"},
                 {"チェア", "Dr1"}, {"処置名", "抜歯"}}),
      print_row({{"予約時間", "11:00～11:30"}, {"患者No", "100888"}, {"氏名", "中村　健"}, {"スタッフ", "院長"},
                 {"チェア", "Dr2"}, {"処置名", "CR"}}),
      // Page 2: no date printed; the day runs on.
      print_row({{"予約時間", "14:00～14:30"}, {"患者No", "100999"}, {"氏名", "小林　誠"}, {"スタッフ", "DH佐藤"},
                 {"チェア", "DH2"}, {"処置名", "PMTC"}}),
      // The rule above this row is missing: it merges into the row above.
      print_row({{"予約時間", "14:30～15:00"}, {"患者No", "101000"}, {"氏名", "加藤　唯"}, {"スタッフ", "DH佐藤"},
                 {"チェア", "DH3"}, {"処置名", "TBI"}}),
      // The next day's printed date was lost: the time jumps back.
      print_row({{"予約時間", "9:00～9:30"}, {"患者No", "101100"}, {"氏名", "吉田　明"}, {"スタッフ", "院長"},
                 {"チェア", "Dr1"}, {"処置名", "初診"}}),
      // A patient number too long for its column: its end spills into 氏名.
      print_row({{"予約時間", "9:30～10:00"}, {"氏名", "井上　空"}, {"スタッフ", "院長"}, {"チェア", "Dr2"},
                 {"処置名", "根治"}}),
      print_row({{"予約日", "合計"}, {"予約時間", "8件"}}),
  };
  doc.rows[5].rule_above = false;
  // "123" is a run of its own, centred at 180.5 in 氏名.
  doc.rows[7].loose = {{141.5, 0, "2026000"}, {176, 0, "123"}};

  test_util::TempDir dir;
  const std::string path = dir.sub("予約一覧.pdf");
  fixtures::list_pdf(doc).save(path);

  const std::vector<ListRow> rows = parse_pdf(path);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0]["電話番号"], "090-1234-5678");
  EXPECT_EQ(rows[0]["かな氏名"], "ﾔﾏﾀﾞ ﾀﾛｳ");
  EXPECT_EQ(rows[1]["チェア"], "ｶｳﾝｾﾘﾝｸﾞ1");
  EXPECT_EQ(rows[3].page, 1);
  EXPECT_EQ(rows[4].page, 2);
  EXPECT_EQ(rows[4]["予約時間"], "14:00～14:3014:30～15:00");
  EXPECT_EQ(rows[4]["氏名"], "小林　誠加藤　唯");

  const std::vector<AppointmentRecord> recs = clean(rows);
  ASSERT_EQ(recs.size(), 7u);
  const std::vector<std::string> want_first = {"令和8.07.06", "9:00", "9:30", "再診", "100234", "山田　太郎", "男",
                                               "45", "DH佐藤", "DH1", "SRP", "歯石除去", "", "★"};
  for (std::size_t i = 0; i < kFieldCount; ++i) EXPECT_EQ(recs[0].fields[i], want_first[i]) << OUT_FIELDS[i];
  for (const AppointmentRecord& r : recs) EXPECT_EQ(r.date(), "令和8.07.06");
  EXPECT_EQ(recs[1].chair(), "カウンセリング1");
  EXPECT_EQ(recs[4].start(), "14:00");
  EXPECT_EQ(recs[4].end(), "14:30");
  EXPECT_EQ(recs[4].patient_no(), "100999101000");  // merged band: the numbers run together, as printed
  EXPECT_EQ(recs[6].patient_no(), "2026000123");
  EXPECT_EQ(recs[6].name(), "井上　空");
  std::vector<bool> flags;
  for (const AppointmentRecord& r : recs) flags.push_back(r.date_doubtful);
  EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, false, true, false}));
}

TEST(ParseVantozaPdf, PageWhoseLastRuleIsBelowTheMarginReadsNothingAfterIt) {
  // 45 rows a page with their rules at 86 + 16k: the last one, at 790, lies
  // below 841.89 - 55, so the 45th row of page 1 is never read.
  fixtures::ListDocument doc;
  doc.layout.heading_top = 70;
  doc.layout.rows_per_page = 45;
  for (int i = 0; i < 46; ++i) {
    const std::string h = std::to_string(8 + i / 6);
    doc.rows.push_back(print_row({{"予約日", i == 0 ? "令和8.07.06" : ""},
                                  {"予約時間", h + ":" + std::to_string(10 + (i % 6) * 5) + "～" + h + ":" +
                                                   std::to_string(40 + (i % 6) * 3)}}));
  }
  test_util::TempDir dir;
  const std::string path = dir.sub("list.pdf");
  fixtures::list_pdf(doc).save(path);
  const std::vector<ListRow> rows = parse_pdf(path);
  ASSERT_EQ(rows.size(), 45u);
  EXPECT_EQ(rows[43].page, 1);
  EXPECT_EQ(rows[43]["予約時間"], doc.rows[43].cells["予約時間"]);
  EXPECT_EQ(rows[44].page, 2);
  EXPECT_EQ(rows[44]["予約時間"], doc.rows[45].cells["予約時間"]);
}

// scan_pdf tells a list without appointments (its table there, no row)
// from a PDF of anything else.
TEST(ParseVantozaPdf, ScanTellsAnEmptyListFromAnotherDocument) {
  test_util::TempDir dir;
  fixtures::ListDocument one;
  one.rows = {print_row({{"予約日", "令和8.07.06"}, {"予約時間", "9:00～9:30"}})};
  fixtures::list_pdf(one).save(dir.sub("one.pdf"));
  fixtures::ListDocument totals;
  totals.rows = {print_row({{"予約日", "合計"}, {"予約時間", "0件"}})};
  fixtures::list_pdf(totals).save(dir.sub("totals.pdf"));
  fixtures::ListDocument closed;
  closed.layout.closing_rule = true;
  fixtures::list_pdf(closed).save(dir.sub("closed.pdf"));
  struct Case {
    std::string path;
    bool table;
    std::size_t rows;
  };
  const Case cases[] = {
      {dir.sub("one.pdf"), true, 1},
      {dir.sub("totals.pdf"), true, 0},
      {dir.sub("closed.pdf"), true, 0},
      {files::join(SORUNE_SOURCE_DIR, "resources/sample/予約一覧_サンプル.pdf"), true, 562},
      {files::join(SORUNE_SOURCE_DIR, "resources/sample/勤務予定表_サンプル.pdf"), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ListScan scan = scan_pdf(c.path);
    EXPECT_EQ(scan.table, c.table);
    EXPECT_EQ(scan.rows.size(), c.rows);
    EXPECT_EQ(parse_pdf(c.path), scan.rows);
  }
}

TEST(ParseVantozaPdf, ReaderFailuresPassThrough) {
  test_util::TempDir dir;
  EXPECT_THROW(parse_pdf(dir.sub("無い.pdf")), Error);
  files::write_all(dir.sub("壊れた.pdf"), "%PDF-1.4\nnot really a pdf");
  EXPECT_THROW(parse_pdf(dir.sub("壊れた.pdf")), Error);
}

}  // namespace
}  // namespace sorune
