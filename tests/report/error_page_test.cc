/*
 * Renders the page for a file that could not be read and compares its markup with the expected
 * texts. The tests vary the file name, the failure trace, the folder path and the ImportHelp
 * passed to render_error_html, then cut elements out by exact start tag with the probe helpers.
 * The plain page has four cards; tried configurations or the settings link add a fifth, and a
 * recognised failure adds a cause box that is counted apart. No state passes from one test to the
 * next.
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

TEST(ErrorPageTest, FixedTextsInOrder) {
  std::string html = render_error_html("予約.csv", "trace\n", "/home/u/Desktop/sorune_取込/エラー");
  EXPECT_EQ(html.rfind("<!doctype html>\n<html lang=\"ja\">", 0), 0u);
  EXPECT_TRUE(has(html, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(has(html, "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"));
  EXPECT_EQ(inner(html, "<title>"), "sorune ｜ 読み取れませんでした");

  std::string head = inner(html, "<div class=\"head\">");
  // sorune_img gives an empty string when it finds no picture, and the comparison below would then
  // also match a head without one. The assertion rules that out first.
  std::string sad = sorune_img("sad");
  ASSERT_FALSE(sad.empty());
  EXPECT_EQ(head, sad + "<div class=\"t\">読み取れませんでした</div><div class=\"f\">予約.csv</div>");

  EXPECT_EQ(inner_all(html, "<h2>"), (std::vector<std::string>{"よくある原因は、この3つです", "してほしいこと"}));
  // The closing quote in the start tag keeps out longer class lists such as "card cause", so this
  // counts plain cards: three causes and the card of things to do.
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
  // Starting the needle at the end of the list pins the position of the path: directly after the
  // steps, inside the same card.
  EXPECT_TRUE(has(cards[3], "</ol><b>読み取れなかったファイルの場所</b>（「エラー」フォルダに移してあります）<div class=\"path\">"
                            "/home/u/Desktop/sorune_取込/エラー</div>"));
  EXPECT_EQ(inner(html, "<div class=\"ok\">"),
            "🦷 予約データが壊れたり、消えたりはしていません。安心してください。<br>"
            "このファイルは読み飛ばしただけなので、次のファイルからは通常どおり動きます。");
}

// The reader's own words come first, with the Q&A answer that matches them;
// a failure from outside sorune (a library's English) is left in the trace.
TEST(ErrorPageTest, TheSpecificCauseComesFirstWithItsAnswer) {
  const std::string heading = std::string(FAILURE_TRACE_HEADING);
  // The cause is written as the page shows it, escaped and with newlines turned into break
  // elements, and without the type name before the colon. In the library case ReadError stands
  // further inside the line, after std::runtime_error, and so gives no cause.
  struct Case {
    const char* what;
    std::string trace;
    bool spreadsheet;
    std::string cause;   // empty: no cause section
    std::string answer;  // the Q&A anchor linked
  } cases[] = {
      {"a fake PDF", heading + "\n  予約一覧の読み込み: /x/a.pdf\nReadError: 予約一覧の 1 ページに表が見つかりません。\n", false,
       "予約一覧の 1 ページに表が見つかりません。", "q-error"},
      {"a CSV that gives nothing", heading + "\nReadError: 予約データを1件も読み取れませんでした。\n", true,
       "予約データを1件も読み取れませんでした。", "q-config"},
      {"too many rows", heading + "\nReadError: 行数が上限（50,000 行）を超えています。\n", true,
       "行数が上限（50,000 行）を超えています。", "q-large"},
      {"memory", heading + "\nMemoryError: メモリが足りなくなったため…（std::bad_alloc）\n", false,
       "メモリが足りなくなったため…（std::bad_alloc）", "q-large"},
      {"a setting the check cannot use", heading + "\nValueError: 設定「open_hours」の時刻が読めません: \"9時\"\n", false,
       "設定「open_hours」の時刻が読めません: &quot;9時&quot;", "q-settings"},
      {"two lines", heading + "\nReadError: 1行目 <b>\n2行目\n", false, "1行目 &lt;b&gt;<br>2行目", "q-error"},
      {"a library's words", heading + "\nstd::runtime_error: ReadError: boom\n", false, "", ""},
      {"no trace", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the spreadsheet flag is set. With no tried configurations there is no heading of
    // theirs, so the reason must be the first h2.
    ImportHelp help;
    help.spreadsheet = c.spreadsheet;
    const std::string html = render_error_html("予約.csv", c.trace, "", ErrorFilePlace::moved, &help);
    const std::vector<std::string> h2 = inner_all(html, "<h2>");
    if (c.cause.empty()) {
      EXPECT_EQ(h2.front(), "よくある原因は、この3つです");
      EXPECT_FALSE(has(html, "class=\"card cause\""));
      continue;
    }
    ASSERT_EQ(h2.front(), "読み取れなかった理由");
    const std::string box = inner(html, "<div class=\"card cause\">");
    // Searching backwards from position 0 is a prefix test: the cause opens the box and the link
    // to its answer follows at once, ending in #q-large for the row with too many rows.
    EXPECT_EQ(box.rfind(c.cause + "<br><a href=\"ソルネちゃんのQ&A.html#" + c.answer + "\">", 0), 0u) << box;
    // Comparing the two booleans checks both directions: the settings link is required for a
    // spreadsheet and forbidden otherwise.
    EXPECT_EQ(has(box, "<a href=\"取り込み設定画面.html\">"), c.spreadsheet) << box;
    EXPECT_LT(html.find("読み取れなかった理由"), html.find("よくある原因"));
    EXPECT_TRUE(has(html, "<details class=\"tech\"><summary>"));  // the trace stays, folded
  }
}

TEST(ErrorPageTest, DetailFoldedLastAndEscaped) {
  // The trace starts with a newline. HTML parsers drop one newline directly after a pre start tag,
  // so the page puts its own there, and the expected text below has two in a row.
  std::string trace = "\nwhile reading a<b>.csv\nReadError: 1 & 2 'x' \"y\"\n";
  std::string html = render_error_html("a&b<1>.csv", trace, "C:\\Users\\<x>");
  EXPECT_EQ(inner(html, "<div class=\"f\">"), "a&amp;b&lt;1&gt;.csv");
  EXPECT_EQ(inner(html, "<div class=\"path\">"), "C:\\Users\\&lt;x&gt;");
  std::string wrap = inner(html, "<div class=\"wrap\">");
  const std::string tech =
      "<details class=\"tech\"><summary>くわしい情報（お問い合わせのときに使います）</summary><pre>\n"
      "\nwhile reading a&lt;b&gt;.csv\nReadError: 1 &amp; 2 &#x27;x&#x27; &quot;y&quot;\n</pre></details>\n";
  // Without this guard a shorter column would make the unsigned subtraction below wrap around, and
  // substr would throw std::out_of_range.
  ASSERT_GE(wrap.size(), tech.size());
  EXPECT_EQ(wrap.substr(wrap.size() - tech.size()), tech);  // the last element of the column
  EXPECT_FALSE(has(html, "<details class=\"tech\" open"));
}

TEST(ErrorPageTest, EmptyDetailAndInboxLeaveTheirBoxesOut) {
  // Everything but the file name is left to the defaults. The sentence about the error folder
  // stays, and with no path box after it the card closes at once.
  std::string html = render_error_html("x.pdf");
  EXPECT_FALSE(has(html, "<details"));
  EXPECT_FALSE(has(html, "class=\"path\""));
  EXPECT_TRUE(has(html, "<b>読み取れなかったファイルの場所</b>（「エラー」フォルダに移してあります）</div>"));
}

// A CSV or Excel file: the configurations tried come first, escaped, with
// the link to their screen; without them the link stands on its own card
// after what to do. Without help (a PDF) neither.
TEST(ErrorPageTest, ImportConfigurationsTriedAndTheirScreen) {
  const std::string link = "<a href=\"取り込み設定画面.html\">取り込み設定画面</a>";
  ImportHelp tried{true, {"ワカバ予約（ワカバ予約.json）: \"予約日\" の列が見つかりません", "a<b>.json: \"開始\" の列が見つかりません"}};
  std::string html = render_error_html("予約.csv", "trace\n", "/x/エラー", ErrorFilePlace::moved, &tried);
  EXPECT_EQ(inner_all(html, "<h2>"),
            (std::vector<std::string>{"取り込み設定と列が合いませんでした", "よくある原因は、この3つです", "してほしいこと"}));
  // The first match is taken, so this also proves that the card of tried configurations stands
  // ahead of the three causes.
  const std::string card = inner(html, "<div class=\"card\">");
  EXPECT_EQ(inner_all(card, "<li>"),
            (std::vector<std::string>{"ワカバ予約（ワカバ予約.json）: &quot;予約日&quot; の列が見つかりません",
                                      "a&lt;b&gt;.json: &quot;開始&quot; の列が見つかりません"}));
  EXPECT_TRUE(has(card, "</ul>" + link + "で、"));
  // The link is already on the tried card, so it gets no card of its own: four fixed cards plus
  // this one make five.
  EXPECT_EQ(probe::count(html, link), 1u);
  EXPECT_EQ(inner_all(html, "<div class=\"card\">").size(), 5u);

  ImportHelp link_only{true, {}};
  html = render_error_html("予約.csv", "trace\n", "/x/エラー", ErrorFilePlace::moved, &link_only);
  EXPECT_EQ(inner_all(html, "<h2>"), (std::vector<std::string>{"よくある原因は、この3つです", "してほしいこと"}));
  auto cards = inner_all(html, "<div class=\"card\">");
  // Five again, but the extra card is now the last one, at index 4 behind the fixed four.
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_EQ(cards[4], "CSV・Excel の読み方（取り込み設定）は、" + link + "で確かめられます。");
  EXPECT_LT(html.find(cards[4]), html.find("<div class=\"ok\">"));

  const ImportHelp pdf;  // not read through a configuration
  // A null pointer and a default ImportHelp must give the same plain page. The cast gives both
  // entries one pointer type, which the braced list needs for its deduction.
  for (const ImportHelp* none : {static_cast<const ImportHelp*>(nullptr), &pdf}) {
    html = render_error_html("予約.pdf", "trace\n", "/x/エラー", ErrorFilePlace::moved, none);
    EXPECT_FALSE(has(html, "取り込み設定画面"));
    EXPECT_EQ(inner_all(html, "<div class=\"card\">").size(), 4u);
  }
}

}  // namespace
}  // namespace sorune
