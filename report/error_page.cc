#include "report/error_page.h"

#include <array>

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
.cause{border:2px solid #e2953b;background:#fffaf2;font-size:16px}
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

// Where the Q&A answers a cause: a size or memory limit, the clinic
// settings, a CSV or Excel file, or any other unreadable file.
std::string qa_answer(std::string_view cause, bool spreadsheet) {
  const bool too_large = cause.find("上限") != std::string_view::npos ||
                         cause.find("メモリが足りなく") != std::string_view::npos;
  if (too_large) return "q-large";
  if (cause.rfind("設定「", 0) == 0 || cause.find("医院設定.json") != std::string_view::npos) return "q-settings";
  return spreadsheet ? "q-config" : "q-error";
}

// The specific reason, first of all: the words of the reader that failed.
std::string cause_section(std::string_view cause, bool spreadsheet) {
  std::string out = "<h2>読み取れなかった理由</h2>\n<div class=\"card cause\">" + esc_lines(cause);
  out += "<br><a href=\"" + std::string(QA_PAGE_NAME) + "#" + qa_answer(cause, spreadsheet) +
         "\">ソルネちゃんのQ&amp;Aで、くわしい直し方を見る</a>";
  if (spreadsheet) out += "<br>" + screen_link() + "で、このファイルの読み方（取り込み設定）を確かめられます。";
  out += "</div>\n";
  return out;
}

}  // namespace

namespace internal {

std::string failure_cause(std::string_view trace) {
  // sorune's own failure kinds: their messages are plain Japanese.
  static constexpr std::array<std::string_view, 5> kOwn = {"ReadError: ", "ValueError: ", "FileError: ",
                                                            "MemoryError: ", "Error: "};
  std::size_t line = 0;
  while (line < trace.size()) {
    for (std::string_view kind : kOwn) {
      if (trace.substr(line, kind.size()) == kind) {
        std::string_view cause = trace.substr(line + kind.size());
        while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r')) cause.remove_suffix(1);
        return std::string(cause);
      }
    }
    const std::size_t next = trace.find('\n', line);
    if (next == std::string_view::npos) break;
    line = next + 1;
  }
  return "";
}

}  // namespace internal

std::string render_error_html(std::string_view filename, std::string_view detail, std::string_view inbox,
                              ErrorFilePlace place, const ImportHelp* help) {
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
  const bool spreadsheet = help && help->spreadsheet;
  if (spreadsheet && !help->tried.empty()) {
    out += tried_section(*help);
  } else if (const std::string cause = internal::failure_cause(shown_detail); !cause.empty()) {
    out += cause_section(cause, spreadsheet);
  }

  out +=
      "<h2>よくある原因は、この3つです</h2>\n"
      "<div class=\"card\"><b>① 予約システムの書き出し形式が、まだsoruneに登録されていない</b><br>"
      "はじめて使う形式のファイルだと、読み方が分からず止まります。<br>"
      "→ いちばん多い原因です。下の「してほしいこと」の2へ。</div>\n"
      "<div class=\"card\"><b>② ファイルが途中までしか保存されていない</b><br>"
      "書き出しの途中でコピーされた場合など。もう一度書き出すと直ることがあります。</div>\n"
      "<div class=\"card\"><b>③ 予約一覧ではないファイルが入っていた</b><br>"
      "別の書類のCSV・PDFが、まちがってフォルダに入っていませんか？</div>\n";

  out +=
      "<h2>してほしいこと</h2>\n"
      "<div class=\"card\"><ol>"
      "<li><b>もう一度、予約一覧を書き出して入れ直してみてください。</b><br>これで直ることがよくあります。</li>"
      "<li>それでも同じなら、<b>このファイルを添えて、soruneを医院に入れた方（設定をした担当の方）にご連絡ください。</b><br>"
      "読み方を追加すれば使えるようになります（設定を追加するだけです）。</li></ol>"
      "<b>読み取れなかったファイルの場所</b>";
  switch (place) {
    case ErrorFilePlace::moved:
      out += "（「エラー」フォルダに移してあります）";
      break;
    case ErrorFilePlace::stuck:
      out += "（「エラー」フォルダに移せなかったため、ここに残っています）";
      break;
    case ErrorFilePlace::in_place:
      out += "（元の場所のままです。移動はしていません）";
      break;
  }
  if (!inbox.empty()) out += "<div class=\"path\">" + esc(shown_inbox) + "</div>";
  out += "</div>\n";
  if (spreadsheet && help->tried.empty() && internal::failure_cause(shown_detail).empty()) {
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
