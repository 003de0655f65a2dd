/*
 * Renders the page shown for a file that could not be read and checks its parts by their exact
 * opening tags. A ReadFailure carries the input: its kind and cause decide which boxes come first,
 * its trace goes into the folded details, and its fits give one card for each configuration tried.
 * The helpers unknown, known and fit build these by hand, so no file is read. The file's name
 * matters as well, since a spreadsheet gets a link to the configuration screen and a PDF does not.
 */
#include "report/error_page.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "report/page_helpers.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::has;
using probe::inner;
using probe::inner_all;
using Kind = ReadFailure::Kind;

// A failure of a kind the page knows nothing of, with its trace.
ReadFailure unknown(const std::string& trace) {
  // kind and cause keep their defaults, which the page treats as a failure it cannot explain.
  ReadFailure failure;
  failure.trace = trace;
  return failure;
}

// The trace is not empty by default, so the folded details are there to be checked even when a
// test does not care about their text.
ReadFailure known(Kind kind, const std::string& cause, const std::string& trace = "trace\n") {
  ReadFailure failure;
  failure.kind = kind;
  failure.cause = cause;
  failure.trace = trace;
  return failure;
}

const std::string kCommonCauses = "よくある原因は、この3つです";

TEST(ErrorPageTest, FixedTextsInOrder) {
  std::string html = render_error_html("予約.pdf", unknown("trace\n"), "/home/u/Desktop/sorune_取込/エラー");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"ja\">", 0), 0u);
  EXPECT_TRUE(has(html, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(has(html, "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"));
  EXPECT_EQ(inner(html, "<title>"), "sorune ｜ 読み取れませんでした");

  std::string head = inner(html, "<div class=\"head\">");
  std::string sad = sorune_img("sad");
  // Without this, a missing image would go unnoticed: the expected text below is built from the
  // same string.
  ASSERT_FALSE(sad.empty());
  EXPECT_EQ(head, sad + "<div class=\"t\">読み取れませんでした</div><div class=\"f\">予約.pdf</div>");

  EXPECT_EQ(inner_all(html, "<h2>"), (std::vector<std::string>{"よくある原因は、この3つです", "してほしいこと"}));
  // Matches class="card" exactly; cards with a second class, such as cause or fit, are not
  // counted. Three causes and the card of what to do make four.
  auto cards = inner_all(html, "<div class=\"card\">");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0],
            "<b>① 予約システムの書き出し形式が、まだsoruneに登録されていない</b><br>"
            "はじめて使う形式のファイルだと、読み方が分からず止まります。<br>→ いちばん多い原因です。下の「してほしいこと」の2へ。");
  EXPECT_EQ(cards[1],
            "<b>② ファイルが途中までしか保存されていない</b><br>書き出しの途中でコピーされた場合など。もう一度書き出すと直ることがあります。");
  EXPECT_EQ(cards[2], "<b>③ 予約一覧ではないファイルが入っていた</b><br>別の書類のCSV・PDFが、まちがってフォルダに入っていませんか？");
  EXPECT_EQ(inner_all(cards[3], "<li>"),
            (std::vector<std::string>{
                "<b>もう一度、予約一覧を書き出して入れ直してみてください。</b><br>これで直ることがよくあります。",
                "それでも同じなら、<b>このファイルを添えて、soruneを医院に入れた方（設定をした担当の方）にご連絡ください。</b><br>読み方を追加すれば使えるようになります（設定を追加するだけです）。"}));
  EXPECT_TRUE(has(cards[3], "</ol><b>読み取れなかったファイルの場所</b>（「エラー」フォルダに移してあります）<div class=\"path\">"
                            "/home/u/Desktop/sorune_取込/エラー</div>"));
  EXPECT_EQ(inner(html, "<div class=\"ok\">"),
            "🦷 予約データが壊れたり、消えたりはしていません。安心してください。<br>"
            "このファイルは読み飛ばしただけなので、次のファイルからは通常どおり動きます。");
}

// The kind decides what comes first: a known cause stands alone, with the
// Q&A answer that matches it, and the causes met most often are left out;
// only a failure the page knows nothing of (a library's words) gets them.
TEST(ErrorPageTest, EachKindShowsItsCauseAndOnlyAnUnknownOneTheCommonCauses) {
  struct Case {
    const char* what;
    ReadFailure failure;
    std::string file;
    std::string cause;   // the cause box's text; "" for none
    std::string answer;  // the Q&A anchor linked
  };
  // The kind alone does not choose the answer. no_records leads to q-error for a PDF and to
  // q-config for a CSV, and the read_error rows lead to q-error, q-large or q-settings depending
  // on what the cause says. The expected cause is written as it stands in the page, so escaped and
  // with <br> for a line break.
  const Case cases[] = {
      {"no configuration", known(Kind::no_config, "取り込み設定が見つかりません。"), "予約.csv", "取り込み設定が見つかりません。",
       "q-config"},
      {"no record in a PDF", known(Kind::no_records, "予約データを1件も読み取れませんでした。"), "予約.pdf",
       "予約データを1件も読み取れませんでした。", "q-error"},
      {"no record in a CSV", known(Kind::no_records, "予約データを1件も読み取れませんでした。"), "予約.csv",
       "予約データを1件も読み取れませんでした。", "q-config"},
      {"an empty file", known(Kind::empty_file, "ファイルが空っぽです（0 バイト）。"), "空.xlsx",
       "ファイルが空っぽです（0 バイト）。", "q-config"},
      {"a fake PDF", known(Kind::read_error, "予約一覧の 1 ページに表が見つかりません。"), "a.pdf",
       "予約一覧の 1 ページに表が見つかりません。", "q-error"},
      {"too many rows", known(Kind::read_error, "行数が上限（50,000 行）を超えています。"), "a.csv",
       "行数が上限（50,000 行）を超えています。", "q-large"},
      {"memory", known(Kind::read_error, "メモリが足りなくなったため…"), "a.pdf", "メモリが足りなくなったため…", "q-large"},
      {"a setting the check cannot use", known(Kind::read_error, "設定「open_hours」の時刻が読めません: \"9時\""),
       "a.pdf", "設定「open_hours」の時刻が読めません: &quot;9時&quot;", "q-settings"},
      {"two lines", known(Kind::read_error, "1行目 <b>\n2行目"), "a.pdf", "1行目 &lt;b&gt;<br>2行目", "q-error"},
      // The trace says ReadError, but the page never reads the trace.
      {"a library's words", unknown(std::string(FAILURE_TRACE_HEADING) + "\nReadError: boom\n"), "a.pdf", "", ""},
      {"no trace", unknown(""), "a.csv", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string html = render_error_html(c.file, c.failure, "", ErrorFilePlace::moved);
    const std::vector<std::string> h2 = inner_all(html, "<h2>");
    // Enough for this table, where each name ends in a lower-case extension and whatever is not a
    // PDF is a CSV or Excel file.
    const bool spreadsheet = c.file.find(".pdf") == std::string::npos;
    EXPECT_EQ(has(html, "取り込み設定画面.html"), spreadsheet);
    if (c.cause.empty()) {
      EXPECT_EQ(h2, (std::vector<std::string>{kCommonCauses, "してほしいこと"}));
      EXPECT_FALSE(has(html, "class=\"card cause\""));
      // The remaining checks are about the cause box, which this page does not have.
      continue;
    }
    EXPECT_EQ(h2, (std::vector<std::string>{"読み取れなかった理由", "してほしいこと"}));
    EXPECT_FALSE(has(html, "① 予約システムの書き出し形式"));
    const std::string box = inner(html, "<div class=\"card cause\">");
    // The cause opens the box and the link follows at once, so text added between them fails here
    // too. The closing quote after the anchor keeps a longer anchor from matching.
    EXPECT_EQ(box.rfind(c.cause + "<br><a href=\"ソルネちゃんのQ&A.html#" + c.answer + "\">", 0), 0u) << box;
    EXPECT_EQ(has(box, "<a href=\"取り込み設定画面.html\">"), spreadsheet) << box;
    EXPECT_TRUE(has(html, "<details class=\"tech\"><summary>"));  // the trace stays, folded
  }
}

TEST(ErrorPageTest, DetailFoldedLastAndEscaped) {
  // Begins with a line break on purpose: an HTML parser drops the first one after <pre>. The page
  // writes one of its own there, so the trace's blank line survives.
  std::string trace = "\nwhile reading a<b>.csv\nReadError: 1 & 2 'x' \"y\"\n";
  std::string html = render_error_html("a&b<1>.csv", unknown(trace), "C:\\Users\\<x>");
  EXPECT_EQ(inner(html, "<div class=\"f\">"), "a&amp;b&lt;1&gt;.csv");
  EXPECT_EQ(inner(html, "<div class=\"path\">"), "C:\\Users\\&lt;x&gt;");
  std::string wrap = inner(html, "<div class=\"wrap\">");
  const std::string tech =
      "<details class=\"tech\"><summary>くわしい情報（お問い合わせのときに使います）</summary><pre>\n"
      "\nwhile reading a&lt;b&gt;.csv\nReadError: 1 &amp; 2 &#x27;x&#x27; &quot;y&quot;\n</pre></details>\n";
  // The subtraction below is unsigned and would wrap around if the column were shorter than the
  // box.
  ASSERT_GE(wrap.size(), tech.size());
  EXPECT_EQ(wrap.substr(wrap.size() - tech.size()), tech);  // the last element of the column
  EXPECT_FALSE(has(html, "<details class=\"tech\" open"));
}

TEST(ErrorPageTest, EmptyDetailAndInboxLeaveTheirBoxesOut) {
  std::string html = render_error_html("x.pdf", unknown(""));
  EXPECT_FALSE(has(html, "<details"));
  EXPECT_FALSE(has(html, "class=\"path\""));
  // The place is still named in words; without a folder only the path box is missing, and the card
  // closes right after the sentence.
  EXPECT_TRUE(has(html, "<b>読み取れなかったファイルの場所</b>（「エラー」フォルダに移してあります）</div>"));
}

// A configuration as tried on the file. header is what was read with its encoding, expected the
// columns it looks for, missing those not found. problem, likely_encoding and guessed keep their
// defaults unless a test sets them.
ConfigFit fit(const std::string& name, const std::string& file, std::vector<std::string> header,
              std::vector<std::string> expected, std::vector<std::string> missing, std::string encoding = "cp932") {
  ConfigFit f;
  f.name = name;
  f.path = "/設定/" + file;
  f.header = std::move(header);
  f.expected = std::move(expected);
  f.missing = std::move(missing);
  f.encoding = std::move(encoding);
  return f;
}

// No configuration fits: that is the cause, alone, and each configuration
// stands beside the file's own header row as it read it, escaped, its
// columns marked found or missing; a configuration that cannot be used says
// why, and one whose encoding leaves bytes undecoded names the likely one.
TEST(ErrorPageTest, NoFittingConfigurationShowsEachBesideTheFilesHeader) {
  // Four outcomes in turn: a header read with the wrong encoding (U+FFFD marks bytes that could
  // not be decoded), one with some columns found, a configuration that cannot be used, and a file
  // without a header row.
  std::vector<ConfigFit> fits = {
      fit("ワカバ予約", "ワカバ予約.json", {"譌･莉\xEF\xBF\xBD", "髢句ｧ"}, {"日付", "開始"}, {"日付", "開始"}),
      fit("b.json", "b.json", {"日付", "<開始>", " 名前"}, {"日付", "開始", "名前"}, {"開始", "名前"}, "utf-8-sig"),
      fit("壊れた.json", "壊れた.json", {"日付", "<開始>"}, {}, {}, "utf-8-sig"),
      fit("空.json", "空.json", {}, {"日付"}, {"日付"}, ""),
  };
  fits[0].likely_encoding = "utf-8-sig";
  fits[2].problem = "取り込み設定「壊れた.json」を読み取れません";
  fits[2].guessed = true;
  ReadFailure failure = known(Kind::no_fitting_config, "このファイルに合う取り込み設定がありません。");
  failure.fits = fits;
  const std::string html = render_error_html("予約.csv", failure, "/x/エラー");

  EXPECT_EQ(inner_all(html, "<h2>"), (std::vector<std::string>{"このファイルに合う取り込み設定がありません", "してほしいこと"}));
  EXPECT_EQ(inner(html, "<div class=\"card cause\">").rfind("このファイルに合う取り込み設定がありません。<br>", 0), 0u);
  const std::vector<std::string> cards = inner_all(html, "<div class=\"card fit\">");
  ASSERT_EQ(cards.size(), 4u);
  // Takes the row of cells by position: 0 is the file's header, 1 the columns looked for. Only
  // plain cells are returned, so in row 1 these are the columns found; the missing ones have the
  // class miss. A row that is not there makes at() throw, which fails the test.
  auto cells = [](const std::string& card, std::size_t which) {
    return inner_all(inner_all(card, "<div class=\"cells\">").at(which), "<span class=\"cell\">");
  };
  EXPECT_EQ(inner(cards[0], "<b>"), "ワカバ予約（ワカバ予約.json）");
  EXPECT_TRUE(has(cards[0], "ファイルの見出しの行（文字コード「cp932」で読んだもの）:"));
  EXPECT_EQ(cells(cards[0], 0), (std::vector<std::string>{"譌･莉\xEF\xBF\xBD", "髢句ｧ"}));
  EXPECT_EQ(inner_all(cards[0], "<span class=\"cell miss\">"), (std::vector<std::string>{"✗ 日付", "✗ 開始"}));
  EXPECT_TRUE(has(cards[0], "文字コード「cp932」では読めない文字があります。このファイルは「utf-8-sig」で書かれているようです。"));

  // The space before 名前 is kept, so the user can see why that column does not count as the 名前
  // marked missing below.
  EXPECT_EQ(cells(cards[1], 0), (std::vector<std::string>{"日付", "&lt;開始&gt;", " 名前"}));
  EXPECT_EQ(cells(cards[1], 1), std::vector<std::string>{"✓ 日付"});
  EXPECT_EQ(inner_all(cards[1], "<span class=\"cell miss\">"), (std::vector<std::string>{"✗ 開始", "✗ 名前"}));
  // No likely encoding was set for this one, so there is no advice about it.
  EXPECT_FALSE(has(cards[1], "読めない文字"));

  EXPECT_TRUE(has(cards[2], "ファイルの見出しの行（文字コードを「utf-8-sig」と見当をつけて読んだもの）:"));
  EXPECT_TRUE(has(cards[2], "この設定は使えません: 取り込み設定「壊れた.json」を読み取れません"));
  // With no usable columns to compare, the card gives the problem in place of the list.
  EXPECT_FALSE(has(cards[2], "この設定が探す列"));

  EXPECT_TRUE(has(cards[3], "ファイルの見出しの行:</div>")) << "a workbook is read without an encoding";
  EXPECT_TRUE(has(cards[3], "<span class=\"cell none\">見出しの行がありません</span>"));

  EXPECT_FALSE(has(html, kCommonCauses));
  // The link appears once for the whole page and is not repeated on each of the four cards.
  EXPECT_EQ(probe::count(html, "<a href=\"取り込み設定画面.html\">取り込み設定画面</a>"), 1u);
  EXPECT_TRUE(has(html, "<a href=\"ソルネちゃんのQ&A.html#q-config\">"));
}

// A long header row shows its first cells and counts the rest.
TEST(ErrorPageTest, ALongHeaderRowIsCut) {
  std::vector<std::string> header;
  // 45 columns: 30 are shown and the other 15 are only counted.
  for (int i = 0; i < 45; ++i) header.push_back("列" + std::to_string(i));
  ReadFailure failure = known(Kind::no_fitting_config, "合いません。");
  failure.fits = {fit("a.json", "a.json", header, {"日付"}, {"日付"})};
  const std::string html = render_error_html("予約.csv", failure);
  // Takes the first row of cells, the file's header; the row of columns looked for comes after it.
  const std::string row = inner(html, "<div class=\"cells\">");
  EXPECT_EQ(inner_all(row, "<span class=\"cell\">").size(), 30u);
  EXPECT_EQ(inner(row, "<span class=\"cell none\">"), "ほか15列");
}

// A CSV or Excel file whose failure the page cannot tell links the
// configuration screen on a card of its own after what to do; a PDF does not.
TEST(ErrorPageTest, TheConfigurationScreenForASpreadsheetOfUnknownFailure) {
  const std::string link = "<a href=\"取り込み設定画面.html\">取り込み設定画面</a>";
  // The upper-case .XLSX shows that the case of the extension does not matter.
  for (const std::string file : {"予約.csv", "予約.XLSX", "予約.xls"}) {
    SCOPED_TRACE(file);
    const std::string html = render_error_html(file, unknown("trace\n"), "/x/エラー", ErrorFilePlace::moved);
    auto cards = inner_all(html, "<div class=\"card\">");
    // The four cards of an unknown failure and the link card as the fifth. An ASSERT, because
    // cards[4] is read next.
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[4], "CSV・Excel の読み方（取り込み設定）は、" + link + "で確かめられます。");
    // The reassurance box stays below the link card.
    EXPECT_LT(html.find(cards[4]), html.find("<div class=\"ok\">"));
  }
  const std::string html = render_error_html("予約.pdf", unknown("trace\n"), "/x/エラー", ErrorFilePlace::moved);
  EXPECT_FALSE(has(html, "取り込み設定画面"));
  EXPECT_EQ(inner_all(html, "<div class=\"card\">").size(), 4u);
}

}  // namespace
}  // namespace sorune
