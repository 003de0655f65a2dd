#include "report/error_page.h"

#include "common/safe_text.h"
#include "report/page_helpers.h"

namespace sorune {

namespace {

const std::string_view ERROR_CSS = R"CSS(
*,*::before,*::after{box-sizing:border-box}
body{margin:0;color:#274b40;line-height:1.8;font-family:-apple-system,"Hiragino Kaku Gothic ProN","Yu Gothic",Meiryo,sans-serif;background:linear-gradient(180deg,#fff6e6 0%,#f4fbf8 45%,#fff 100%);min-height:100vh}
.wrap{max-width:680px;margin:0 auto;padding:24px 14px 40px}
.head{text-align:center;background:#fff;border-radius:22px;border:2px solid #e2953b;padding:20px 16px}
.head img{width:104px;height:104px;border-radius:50%;object-fit:cover;border:4px solid #fff;box-shadow:0 6px 18px rgba(226,149,59,.25);background:#fff}
.t{font-size:23px;font-weight:900;color:#b5761f}
.f{font-size:14px;color:#5c7a70;word-break:break-all;overflow-wrap:anywhere}
h2{font-size:18px;color:#1f7d5e;margin:26px 0 10px}
.card{background:#fff;border:1px solid #cfe8dd;border-radius:14px;padding:12px 16px;margin:0 0 10px}
.card b{color:#1f7d5e}
.card ol{margin:0 0 8px;padding-left:1.4em}
.card ul{margin:6px 0 8px;padding-left:1.4em}
.card a{color:#1f7d5e;font-weight:bold}
.path{font-size:13px;background:#eefaf6;border:1px dashed #cfe8dd;border-radius:8px;color:#5c7a70;padding:6px 10px;margin-top:6px;word-break:break-all;overflow-wrap:anywhere}
.ok{background:#eefaf6;border:1px solid #cfe8dd;border-radius:12px;font-size:14px;color:#1f7d5e;padding:12px 16px;margin:20px 0}
details.tech{background:#f7faf9;border:1px solid #cfe8dd;border-radius:12px;padding:8px 14px}
details.tech summary{font-size:13px;color:#7c968c;cursor:pointer}
details.tech pre{white-space:pre-wrap;overflow-wrap:anywhere;font-size:11.5px;color:#6b8f83;max-height:260px;overflow:auto;margin:8px 0 0}
)CSS";

// The link to the import configuration screen.
std::string screen_link() {
  return "<a href=\"" + std::string(IMPORT_SCREEN_PAGE) + "\">取り込み設定画面</a>";
}

// When no configuration fitted, that comes first: it is the cause, and the
// lines say which column each configuration looked for in vain.
std::string tried_section(const ImportHelp& help) {
  std::string out =
      "<h2>取り込み設定と列が合いませんでした</h2>\n"
      "<div class=\"card\">このファイルの見出しの行に、取り込み設定に書かれた列がそろっていませんでした。<ul>";
  for (const std::string& line : help.tried) out += "<li>" + esc(safe_text::clean(line)) + "</li>";
  out += "</ul>" + screen_link() + "で、お使いのシステムの書き出す列の見出しと設定を見比べてください。</div>\n";
  return out;
}

}  // namespace

std::string render_error_html(std::string_view filename, std::string_view detail, std::string_view inbox,
                              bool moved, const ImportHelp* help) {
  // A file name may hold bytes that are no UTF-8 (on Linux a name is any
  // bytes); the page stays valid UTF-8 and shows them as \xNN.
  const std::string shown_name = safe_text::quote(filename, 0);
  const std::string shown_detail = safe_text::clean(detail);
  const std::string shown_inbox = safe_text::quote(inbox, 0);
  std::string out =
      "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
      "<title>sorune ｜ 読み取れませんでした</title>\n<style>" +
      std::string(ERROR_CSS) + "</style>\n</head>\n<body>\n<div class=\"wrap\">\n";

  out += "<div class=\"head\">" + sorune_img("sad") + "<div class=\"t\">読み取れませんでした</div><div class=\"f\">" +
         esc(shown_name) + "</div></div>\n";
  if (help && help->spreadsheet && !help->tried.empty()) out += tried_section(*help);

  out +=
      "<h2>よくある原因は、この3つです</h2>\n"
      "<div class=\"card\"><b>① 予約システムの書き出し形式が、まだsoruneに登録されていない</b><br>"
      "はじめて使う形式のファイルだと、読み方が分からず止まります。<br>"
      "→ いちばん多い原因です。下の「してほしいこと」の②へ。</div>\n"
      "<div class=\"card\"><b>② ファイルが途中までしか保存されていない</b><br>"
      "書き出しの途中でコピーされた場合など。もう一度書き出すと直ることがあります。</div>\n"
      "<div class=\"card\"><b>③ 予約一覧ではないファイルが入っていた</b><br>"
      "別の書類のCSV・PDFが、まちがってフォルダに入っていませんか？</div>\n";

  out +=
      "<h2>してほしいこと</h2>\n"
      "<div class=\"card\"><ol>"
      "<li><b>もう一度、予約一覧を書き出して入れ直してみてください。</b><br>これで直ることがよくあります。</li>"
      "<li>それでも同じなら、<b>このファイルを添えてご連絡ください。</b><br>"
      "読み方を追加すれば使えるようになります（設定を追加するだけです）。</li></ol>"
      "<b>読み取れなかったファイルの場所</b>";
  out += moved ? "（「エラー」フォルダに移してあります）" : "（「エラー」フォルダに移せなかったため、ここに残っています）";
  if (!inbox.empty()) out += "<div class=\"path\">" + esc(shown_inbox) + "</div>";
  out += "</div>\n";
  if (help && help->spreadsheet && help->tried.empty()) {
    out += "<div class=\"card\">CSV・Excel の読み方（取り込み設定）は、" + screen_link() + "で確かめられます。</div>\n";
  }

  out +=
      "<div class=\"ok\">🦷 予約データが壊れたり、消えたりはしていません。安心してください。<br>"
      "このファイルは読み飛ばしただけなので、次のファイルからは通常どおり動きます。</div>\n";

  // The newline after <pre> is dropped by every HTML parser, so a trace that
  // itself begins with a line break keeps it.
  if (!detail.empty()) {
    out += "<details class=\"tech\"><summary>くわしい情報（お問い合わせのときに使います）</summary><pre>\n" +
           esc(shown_detail) + "</pre></details>\n";
  }
  out += "</div>\n</body>\n</html>\n";
  return out;
}

}  // namespace sorune
