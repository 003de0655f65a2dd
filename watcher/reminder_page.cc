/*
 * Builds the text of the morning reminder page from a period that the caller has already chosen.
 * The steps shown depend on whether the direct reader is ready; the rest is the same frame,
 * picture, scope, dates and link to the results. Dates go through fmt_date, which adds the
 * weekday.
 */
#include "watcher/reminder_page.h"

#include <cstdio>

#include "report/page_frame.h"
#include "report/page_helpers.h"
#include "report/results_page.h"
#include "watcher/direct_reader.h"

namespace sorune {

namespace {

// The palette of the reminder; spacing and shadows are ours.
constexpr std::string_view kStyle = R"(
body { margin: 0; font-family: "Segoe UI", "Yu Gothic UI", sans-serif; min-height: 100vh;
  background: linear-gradient(160deg, #fff8e1, #e0f7fa);
  display: flex; align-items: center; justify-content: center; }
.box { background: #fff; border-radius: 24px; max-width: 560px; margin: 24px; padding: 32px 28px;
  text-align: center; box-shadow: 0 8px 28px rgba(0, 0, 0, 0.12); }
img.sorune { width: 150px; height: 150px; border-radius: 50%; object-fit: cover; object-position: top;
  border: 5px solid #fff; box-shadow: 0 4px 14px rgba(0, 0, 0, 0.15); }
h1 { font-size: 26px; color: #00695c; margin: 12px 0 4px; }
.sub { font-size: 13px; color: #80cbc4; margin-bottom: 16px; }
.scope { background: linear-gradient(135deg, #26c6da, #66bb6a); color: #fff; border-radius: 16px;
  font-size: 22px; font-weight: bold; padding: 14px 12px; margin: 12px 0; }
.period { font-size: 17px; background: #fff3e0; border-radius: 12px; color: #e65100; font-weight: bold;
  padding: 10px 12px; margin: 12px 0; }
.steps { text-align: left; color: #455a64; line-height: 2; margin: 16px 4px; }
.steps b { color: #00695c; }
.foot { font-size: 12px; color: #b0bec5; margin-top: 16px; }
)";

// This text and the next are ready markup with their own tags, so reminder_html inserts them
// unescaped.
constexpr std::string_view kDirectSteps =
    "<b>1.</b> デスクトップの <b>「rovuzu」</b> をダブルクリック<br>"
    "<b>2.</b> あとは待つだけ。結果が自動で開きます ✨<br>"
    "<span style=\"color:#90a4ae;font-size:13px\">Vantozaから直接読み取るので、PDFの保存は要りません</span>";

constexpr std::string_view kExportSteps =
    "<b>1.</b> ご利用の予約システムで、上の期間の予約一覧を書き出し（CSV／PDF）<br>"
    "<b>2.</b> デスクトップの <b>「sorune_取込」フォルダ</b> に保存<br>"
    "<b>3.</b> あとは待つだけ。結果が自動で開きます ✨";

}  // namespace

std::string fmt_date(std::chrono::year_month_day d) {
  using namespace std::chrono;
  // Ample: even a six-character year and three-digit month and day need 15 bytes with the closing
  // zero.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  // iso_encoding runs from Monday = 1 to Sunday = 7, so WEEKDAYS is indexed 0 to 6 with Monday
  // first. For 2025/03/05, a Wednesday, it gives 3 and the index is 2.
  const unsigned wd = weekday{sys_days{d}}.iso_encoding() - 1;
  return std::string(buf) + "（" + std::string(WEEKDAYS[wd]) + "）";
}

std::string reminder_html(std::chrono::year_month_day today, std::string_view scope, std::chrono::year_month_day end,
                          std::string_view subtitle) {
  // Asked anew for each page, so the steps follow the reader's state at that moment.
  const std::string_view steps = direct_reader_ready() ? kDirectSteps : kExportSteps;
  // RESULTS_LINK_CSS belongs to the link that results_index_link adds below; the two have to stay
  // together. What page_start opens, PAGE_END closes.
  std::string html = page_start("🔔 ミオラタイム", {kStyle, RESULTS_LINK_CSS});
  html += "<div class=\"box\">\n";
  html += sorune_img("patrol") + "\n";
  html += "<h1>🔔 ミオラタイム！</h1>\n";
  // The subtitle, like the scope below, goes in as markup just as it stands, so callers must pass
  // text that is already fit for HTML.
  html += "<div class=\"sub\">" + std::string(subtitle) + "</div>\n";
  html += "<div class=\"scope\">今日は「" + std::string(scope) + "」をチェック 🦷</div>\n";
  html += "<div class=\"period\">📅 期間: " + fmt_date(today) + " 〜 " + fmt_date(end) + "</div>\n";
  html += "<div class=\"steps\">" + std::string(steps) + "</div>\n";
  html += results_index_link() + "\n";
  html += "<div class=\"foot\">まいにち=1週間先 ／ 週初め=1か月先 ／ 月初=4か月先<br>予約枠は医院の在庫。売れ残りゼロを目指そう！</div>\n";
  html += "</div>\n";
  html += PAGE_END;
  return html;
}

}  // namespace sorune
