/*
 * Builds the full-disk page as one string: fixed Japanese text and inline styles around a picture
 * and two paths. The first path names the file whose write failed, the second the folder where the
 * exports wait. Saving and opening the page are left to the caller.
 */
#include "watcher/no_room_notice.h"

#include "common/safe_text.h"
#include "report/page_helpers.h"

namespace sorune {

std::string no_room_notice_html(std::string_view path, std::string_view inbox) {
  // Each path is quoted first and escaped last, so that whatever quote adds is escaped along with
  // the path before it lands in the markup. The .p style breaks anywhere, which keeps a long path
  // without spaces inside the box.
  return "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
         "<title>sorune ｜ ディスクの空きが足りません</title>\n<style>"
         "body{margin:0;color:#274b40;line-height:1.8;font-family:-apple-system,\"Hiragino Kaku Gothic ProN\","
         "\"Yu Gothic\",Meiryo,sans-serif;background:#fff6e6;padding:0 12px}"
         ".box{max-width:620px;margin:32px auto;padding:20px 18px;background:#fff;border:2px solid #e2953b;"
         "border-radius:22px;text-align:center}"
         ".box img{width:96px;height:96px;border-radius:50%;object-fit:cover}"
         ".t{font-size:21px;font-weight:900;color:#b5761f}"
         ".s{font-size:14px;text-align:left}.p{font-size:13px;color:#5c7a70;word-break:break-all;"
         "overflow-wrap:anywhere;text-align:left}"
         "</style>\n</head>\n<body>\n<div class=\"box\">\n" +
         sorune_img("sad") +
         "<div class=\"t\">ディスクの空きが足りません</div>\n"
         "<div class=\"s\">パソコンのディスクがいっぱいで、チェックの結果を書き込めませんでした。"
         "予約一覧のファイルに問題があるわけではありません。<br>"
         "<b>いらないファイルを消すか、ごみ箱を空にして、ディスクの空きを作ってください。</b>"
         "空きができると、取り込みフォルダに置いたままの予約一覧を自動でチェックします（入れ直す必要はありません）。</div>\n"
         "<div class=\"p\">書き込めなかったファイル: " + esc(safe_text::quote(path, 0)) + "</div>\n"
         "<div class=\"p\">予約一覧が待っているフォルダ: " + esc(safe_text::quote(inbox, 0)) + "</div>\n"
         "</div>\n</body>\n</html>\n";
}

}  // namespace sorune
