/*
 * Builds the page for a file that another program keeps open, by putting the escaped file name and
 * drop folder into fixed text and handing it to page_html with this page's style.
 */
#include "watcher/held_notice.h"

#include "common/safe_text.h"
#include "report/page_frame.h"
#include "report/page_helpers.h"

namespace sorune {

namespace {

// The name and folder lines may break inside a word, so that a long file name without spaces wraps
// within the 620px box.
constexpr std::string_view kStyle =
    "body{margin:0;color:#274b40;line-height:1.8;font-family:-apple-system,\"Hiragino Kaku Gothic ProN\","
    "\"Yu Gothic\",Meiryo,sans-serif;background:#fff6e6;padding:0 12px}"
    ".box{max-width:620px;margin:32px auto;padding:20px 18px;background:#fff;border:2px solid #e2953b;"
    "border-radius:22px;text-align:center}"
    ".box img{width:96px;height:96px;border-radius:50%;object-fit:cover}"
    ".t{font-size:21px;font-weight:900;color:#b5761f}"
    ".f{font-size:15px;font-weight:700;word-break:break-all;overflow-wrap:anywhere;margin:8px 0}"
    ".s{font-size:14px;text-align:left}.p{font-size:13px;color:#5c7a70;word-break:break-all}";

}  // namespace

std::string held_notice_html(std::string_view name, std::string_view inbox) {
  // quote runs first and esc last, so that whatever quote returns is escaped as well. The folder
  // below is treated the same way; both texts come from outside the program.
  const std::string shown = esc(safe_text::quote(name, 0));
  return page_html("sorune ｜ ファイルが開かれたままです", {kStyle},
                   "<div class=\"box\">\n" + sorune_img("sad") +
                       "<div class=\"t\">ファイルが開かれたままです</div>\n"
                       "<div class=\"f\">" + shown + "</div>\n"
                       "<div class=\"s\">このファイルは、ほかのプログラム（Excel など）で開かれているため、まだチェックできません。<br>"
                       "<b>そのプログラムでファイルを閉じてください。</b>閉じると数秒で自動的にチェックが始まり、結果がブラウザで開きます。</div>\n"
                       "<div class=\"p\">取り込みフォルダ: " + esc(safe_text::quote(inbox, 0)) + "</div>\n"
                       "</div>\n");
}

}  // namespace sorune
