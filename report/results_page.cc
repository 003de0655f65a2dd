/*
 * Turns the list of results into one HTML page and supplies the link and style rules with which
 * other pages point to it. results_index_html walks the entries in the order given and lets
 * entry_html build one list item each, which in turn draws on when_text, period_text and counts
 * for its parts. Nothing is sorted here: the first entry is labelled the newest, so the caller
 * must pass the list newest first. Texts taken from an entry go through esc before they enter the
 * markup.
 */
#include "report/results_page.h"

#include <chrono>
#include <cstdio>

#include "report/page_frame.h"
#include "report/page_helpers.h"

namespace sorune {

namespace {

// Already written for an HTML attribute: the browser reads &amp; as a plain &, so this goes into
// the href as it is, without esc.
constexpr std::string_view kQaPage = "ソルネちゃんのQ&amp;A.html";

// The class names must match those entry_html and counts write. The plain .res border colour is
// the one for a result with findings but no errors, which gets no extra class.
constexpr std::string_view kStyle = R"CSS(
*,*::before,*::after{box-sizing:border-box}
body{margin:0;font-family:"Segoe UI","Yu Gothic UI","Hiragino Sans",sans-serif;color:#37474f;background:linear-gradient(160deg,#e0f7fa,#fff3e0);min-height:100vh}
.wrap{max-width:760px;margin:0 auto;padding:20px 12px 40px}
header{background:linear-gradient(135deg,#26c6da,#66bb6a);color:#fff;border-radius:20px;box-shadow:0 8px 24px rgba(38,198,218,.35);padding:18px 22px;margin-bottom:18px}
header h1{font-size:24px;margin:0 0 6px}
header p{margin:0;font-size:13px}
ol.results{list-style:none;margin:0;padding:0}
.res{margin:0 0 12px}
.res>a{display:block;background:#fff;border-radius:16px;border-left:8px solid #26c6da;padding:12px 16px;color:inherit;text-decoration:none;box-shadow:0 2px 8px rgba(0,0,0,.05);overflow-wrap:anywhere}
.res>a:hover,.res>a:focus-visible{background:#e0f7fa}
.res>a:focus-visible{outline:3px solid #ffb300;outline-offset:1px}
.res.has-err>a{border-left-color:#e53935}
.res.clean>a{border-left-color:#66bb6a}
.res.unreadable>a{border-left-color:#e2953b}
.r-when{display:flex;flex-wrap:wrap;align-items:center;gap:8px;font-size:13px;color:#607d8b}
.r-latest{font-size:11px;background:#26c6da;color:#fff;border-radius:999px;padding:0 8px}
.r-period{font-size:18px;font-weight:bold;color:#00695c;margin:2px 0 6px}
.res.unreadable .r-period{color:#b5761f}
.r-counts{display:flex;flex-wrap:wrap;gap:6px}
.r-c{font-size:13px;border-radius:999px;padding:2px 10px;background:#eceff1;color:#455a64;white-space:nowrap}
.r-c.err{background:#ffebee;color:#c62828}
.r-c.new{background:#fff3e0;color:#e65100}
.r-c.done{background:#e8f5e9;color:#2e7d32}
.r-src{font-size:12px;color:#90a4ae;margin-top:6px}
.r-open{font-size:13px;font-weight:600;color:#00695c;margin-top:4px}
.none{background:#fff;border-radius:16px;padding:18px;text-align:center;color:#78909c}
.note{font-size:12px;color:#78909c;margin:14px 0 0}
footer{text-align:center;margin:28px 0 0}
a.qa-link{display:inline-block;background:#fff;color:#00695c;font-size:13px;font-weight:600;text-decoration:none;border-radius:999px;padding:8px 18px;box-shadow:0 2px 8px rgba(0,0,0,.06)}
a.qa-link:hover{background:#e0f7fa}
)CSS";

// 20260707_180512 -> 2026/07/07（火） 18:05; a stamp that names no day
// stays as it is.
std::string when_text(const std::string& stamp) {
  using namespace std::chrono;
  // The widths in the format split digits that have no separators between them; without them the
  // first %u would swallow all eight. The seconds are not read.
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (std::sscanf(stamp.c_str(), "%4u%2u%2u_%2u%2u", &y, &mo, &d, &h, &mi) != 5) return stamp;
  const year_month_day day{year{static_cast<int>(y)}, month{mo}, std::chrono::day{d}};
  // Checked before the weekday is worked out, because a date such as month 13 has no meaningful
  // one.
  if (!day.ok()) return stamp;
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so minus 1 gives an index of 0 to 6.
  // 2026/07/07 is a Tuesday: 2 - 1 = 1, shown as 火.
  const unsigned wd = weekday{sys_days{day}}.iso_encoding() - 1;
  char buf[64];
  // The temporary string gives %s a terminated text and lives until the call is over.
  std::snprintf(buf, sizeof buf, "%04u/%02u/%02u（%s） %02u:%02u", y, mo, d, std::string(WEEKDAYS[wd]).c_str(), h, mi);
  return buf;
}

// A dash stands for a list without records. A period of one day, or one without a last day, shows
// a single label and no range.
std::string period_text(const ResultEntry& e) {
  if (e.first_day.empty()) return "—";
  std::string out = day_label(e.first_day);
  if (e.last_day != e.first_day && !e.last_day.empty()) out += " 〜 " + day_label(e.last_day);
  return out;
}

// The text goes in unescaped, so callers pass only fixed wording and numbers.
std::string count_chip(std::string_view cls, std::string_view text) {
  return "<span class=\"r-c" + std::string(cls.empty() ? "" : " ") + std::string(cls) + "\">" + std::string(text) +
         "</span>";
}

// Errors are a part of the findings, not added to them: 5 findings with 2 errors give chips of 5
// and 2. An error count of zero gets no chip, but a known new or handled count is shown even at
// zero.
std::string counts(const ResultEntry& e) {
  std::string out = "<div class=\"r-counts\">";
  out += count_chip("", e.findings == 0 ? "指摘なし 🎉" : "指摘 " + std::to_string(e.findings) + "件");
  if (e.errors > 0) out += count_chip("err", "うちエラー " + std::to_string(e.errors) + "件");
  if (e.new_count) out += count_chip("new", "前回から新しく " + std::to_string(*e.new_count) + "件");
  if (e.handled_count) out += count_chip("done", "確認済み " + std::to_string(*e.handled_count) + "件");
  return out + "</div>";
}

std::string entry_html(const ResultEntry& e, bool latest) {
  // The order matters: an unreadable entry has zero findings and would otherwise pass for clean.
  // Errors are tested next, and findings without errors leave the class empty.
  const std::string cls = e.unreadable ? "unreadable" : e.errors > 0 ? "has-err" : e.findings == 0 ? "clean" : "";
  std::string out = "<li class=\"res" + std::string(cls.empty() ? "" : " ") + cls + "\"><a href=\"" + esc(e.page) +
                    "\"><div class=\"r-when\"><span>🕐 " + esc(when_text(e.stamp)) + " のチェック</span>";
  if (latest) out += "<span class=\"r-latest\">いちばん新しい</span>";
  out += "</div>";
  // An unreadable file has no period or counts to show, so the warning takes their place; the
  // number of records is left out below for the same reason.
  if (e.unreadable) {
    out += "<div class=\"r-period\">⚠️ 読み取れませんでした</div>";
  } else {
    out += "<div class=\"r-period\">📅 " + esc(period_text(e)) + "</div>" + counts(e);
  }
  out += "<div class=\"r-src\">" + std::string(e.unreadable ? "ファイル: " : "予約一覧: ") + esc(e.source);
  if (!e.unreadable) out += "（予約 " + std::to_string(e.records) + "件）";
  out += "</div><div class=\"r-open\">" + std::string(e.unreadable ? "案内のページを開く →" : "結果を開く →") +
         "</div></a></li>\n";
  return out;
}

}  // namespace

std::string results_index_link() {
  return "<a class=\"index-link\" href=\"" + std::string(RESULTS_INDEX_PAGE) + "\">📚 これまでの結果の一覧</a>";
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets other pages link to it. The class here must match the one in
// results_index_link.
const std::string_view RESULTS_LINK_CSS = R"CSS(
a.index-link{display:inline-block;background:#e0f7fa;color:#00695c;font-size:13px;font-weight:600;text-decoration:none;border-radius:999px;padding:8px 18px;margin:0 0 10px}
a.index-link:hover{background:#b2ebf2}
)CSS";

std::string results_index_html(const std::vector<ResultEntry>& entries) {
  std::string body =
      "<div class=\"wrap\">\n<header><h1>📚 結果の一覧</h1><p>soruneがチェックした結果です。新しいものが上にあります。"
      "チェックのたびに書き直されます。</p></header>\n";
  if (entries.empty()) {
    body += "<div class=\"none\">まだチェックの結果はありません。<br>予約一覧を「sorune_取込」フォルダに入れると、"
            "結果がここに並びます。</div>\n";
  } else {
    body += "<ol class=\"results\">\n";
    // Only index 0 gets the newest label, even when the next entry has the same stamp.
    for (std::size_t i = 0; i < entries.size(); ++i) body += entry_html(entries[i], i == 0);
    body += "</ol>\n";
  }
  // The limit is taken from the constant, so the sentence stays true when the constant changes.
  body += "<p class=\"note\">結果のページは、この一覧と同じ「sorune」フォルダにあります。ページを消すと、次のチェックのときに"
          "この一覧からも消えます（新しいものから" + std::to_string(RESULTS_KEPT) + "件まで載せます）。</p>\n";
  body += "<footer><a class=\"qa-link\" href=\"" + std::string(kQaPage) +
          "#q-results\">🦷 この一覧について（ソルネちゃんのQ&amp;A）</a></footer>\n</div>\n";
  return page_html("sorune ｜ 結果の一覧", {kStyle}, body);
}

}  // namespace sorune
