// The page 結果の一覧.html: one link per entry in the list's order, with
// what each entry knows and nothing it does not.
#include "report/results_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::count;
using probe::has;
using probe::inner;
using probe::inner_all;

// Renders the list page from hand-made entries and reads the HTML back. The checks cut out pieces
// with the probe helpers and compare the visible text of an entry: time, period, counts and
// source. The entries differ in what they know, so the tests show what appears for a known zero,
// an unset count, no findings and an unreadable file. The rest covers escaping, the empty page and
// the link that leads to this page.
ResultEntry checked(const std::string& page, const std::string& stamp, const std::string& first, const std::string& last,
                    std::size_t findings, std::size_t errors) {
  ResultEntry e;
  e.page = page;
  e.stamp = stamp;
  e.source = "予約一覧.csv";
  e.first_day = first;
  e.last_day = last;
  e.records = 42;
  e.findings = findings;
  e.errors = errors;
  return e;
}

// The links of the list, in page order.
std::vector<std::string> links(const std::string& html) {
  std::vector<std::string> out;
  // Starts with the end of the tag before it, so only a link placed directly after a tag that ends
  // in an attribute matches, and only if href comes first. A link with a class in front, such as
  // the one to the Q&A, does not.
  const std::string tag = "\"><a href=\"";
  for (std::size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) {
    const std::size_t from = at + tag.size();
    // Reads up to the next quote. A quote within a page name is escaped on the page, so it does
    // not cut the name short.
    out.push_back(html.substr(from, html.find('"', from) - from));
  }
  return out;
}

TEST(ResultsPageTest, EachEntryWithItsTimePeriodAndCounts) {
  ResultEntry newest = checked("ミオラ結果_20260707_180512.html", "20260707_180512", "令和8.07.08", "令和8.07.15", 46, 23);
  newest.new_count = 3;
  // Zero is set, so the page must say 確認済み 0件; the entries below leave the count unset and show no
  // such chip.
  newest.handled_count = 0;
  ResultEntry bad;
  bad.page = "読み取れませんでした_20260707_120000.html";
  bad.stamp = "20260707_120000";
  bad.source = "壊れた.pdf";
  bad.unreadable = true;
  // First and last day are the same, so the period is the one date 7/6（月）, without the 〜.
  const ResultEntry clean = checked("ミオラ結果_20260706_090000.html", "20260706_090000", "令和8.07.06", "令和8.07.06", 0, 0);
  const ResultEntry warned = checked("ミオラ結果_20260705_090000.html", "20260705_090000", "令和8.07.06", "令和8.07.10", 5, 0);

  const std::string html = results_index_html({newest, bad, clean, warned});
  EXPECT_EQ(links(html), (std::vector<std::string>{newest.page, bad.page, clean.page, warned.page}));
  EXPECT_EQ(count(html, "<ol class=\"results\">"), 1u);
  EXPECT_EQ(count(html, "<span class=\"r-latest\">いちばん新しい</span>"), 1u);
  // The sign occurs once and before the second entry's page name, which places it in the first
  // entry.
  EXPECT_LT(html.find("いちばん新しい"), html.find(bad.page)) << "on the newest entry only";

  const struct {
    const char* trace;
    std::string start_tag;  // the entry's <li>
    std::string when;
    std::string period;
    std::vector<std::string> counts;
  } rows[] = {
      {"errors, new and handled known", "<li class=\"res has-err\">", "🕐 2026/07/07（火） 18:05 のチェック",
       "📅 7/8（水） 〜 7/15（水）", {"指摘 46件", "うちエラー 23件", "前回から新しく 3件", "確認済み 0件"}},
      {"unreadable: no period, no counts", "<li class=\"res unreadable\">", "🕐 2026/07/07（火） 12:00 のチェック",
       "⚠️ 読み取れませんでした", {}},
      {"no findings, one day", "<li class=\"res clean\">", "🕐 2026/07/06（月） 09:00 のチェック", "📅 7/6（月）",
       {"指摘なし 🎉"}},
      {"warnings only, new and handled unknown", "<li class=\"res\">", "🕐 2026/07/05（日） 09:00 のチェック",
       "📅 7/6（月） 〜 7/10（金）", {"指摘 5件"}},
  };
  for (const auto& r : rows) {
    const std::string item = inner(html, r.start_tag);
    EXPECT_EQ(inner(item, "<span>"), r.when) << r.trace;
    EXPECT_EQ(inner(item, "<div class=\"r-period\">"), r.period) << r.trace;
    std::vector<std::string> shown;
    // Chips are gathered by class, the plain ones first, then err, new and done. The wanted counts
    // follow that order, so the comparison does not tell in which order the page itself shows
    // them.
    for (const std::string& chip : inner_all(item, "<span class=\"r-c\">")) shown.push_back(chip);
    for (const char* cls : {"err", "new", "done"}) {
      for (const std::string& chip : inner_all(item, "<span class=\"r-c " + std::string(cls) + "\">")) shown.push_back(chip);
    }
    EXPECT_EQ(shown, r.counts) << r.trace;
  }
  EXPECT_EQ(inner(inner(html, "<li class=\"res unreadable\">"), "<div class=\"r-src\">"), "ファイル: 壊れた.pdf");
  EXPECT_EQ(inner(inner(html, "<li class=\"res clean\">"), "<div class=\"r-src\">"), "予約一覧: 予約一覧.csv（予約 42件）");
}

TEST(ResultsPageTest, OutsideTextShowsAsText) {
  ResultEntry e = checked("ミオラ結果_20260707_180512.html", "20260707_180512", "令和8.07.08", "令和8.07.08", 1, 0);
  e.source = "<b>予約</b>&\"一覧\".csv";
  // A quote in a page name would end the href early unless escaped, so the name is checked as an
  // attribute, besides the source as text.
  e.page = "a&b\".html";
  const std::string html = results_index_html({e});
  EXPECT_TRUE(has(html, "予約一覧: &lt;b&gt;予約&lt;/b&gt;&amp;&quot;一覧&quot;.csv")) << html;
  EXPECT_TRUE(has(html, "<a href=\"a&amp;b&quot;.html\">"));
  // A stamp that names no day shows as it is.
  e.stamp = "20261332_250000";
  EXPECT_TRUE(has(results_index_html({e}), "<span>🕐 20261332_250000 のチェック</span>"));
}

TEST(ResultsPageTest, AnEmptyListSaysWhereResultsComeFrom) {
  const std::string html = results_index_html({});
  EXPECT_FALSE(has(html, "<ol class=\"results\">"));
  EXPECT_EQ(inner(html, "<div class=\"none\">"),
            "まだチェックの結果はありません。<br>予約一覧を「sorune_取込」フォルダに入れると、結果がここに並びます。");
  EXPECT_EQ(inner(html, "<title>"), "sorune ｜ 結果の一覧");
  EXPECT_TRUE(has(html, "<a class=\"qa-link\" href=\"ソルネちゃんのQ&amp;A.html#q-results\">"));
}

TEST(ResultsPageTest, TheLinkOtherPagesCarry) {
  EXPECT_EQ(results_index_link(), "<a class=\"index-link\" href=\"結果の一覧.html\">📚 これまでの結果の一覧</a>");
  EXPECT_TRUE(has(std::string(RESULTS_LINK_CSS), "a.index-link{"));
}

}  // namespace
}  // namespace sorune
