#include "report/error_page.h"

#include <algorithm>
#include <cstddef>

#include "common/safe_text.h"
#include "import/file_kind.h"
#include "report/page_frame.h"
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
.fit{border-color:#e2953b}
.fit .row{font-size:13px;color:#5c7a70;margin-top:6px}
.cells{display:flex;flex-wrap:wrap;gap:4px;margin-top:2px}
.cell{display:inline-block;border:1px solid #cfe8dd;border-radius:6px;background:#f7faf9;padding:0 7px;font-size:14px;white-space:pre-wrap;overflow-wrap:anywhere}
.cell.miss{border-color:#e2953b;background:#fffaf2;color:#b5761f;font-weight:bold}
.cell.none{color:#7c968c}
.fit .note{font-size:14px;color:#b5761f;margin-top:6px}
details.tech{background:#f7faf9;border:1px solid #cfe8dd;border-radius:12px;padding:8px 14px}
details.tech summary{font-size:13px;color:#7c968c;cursor:pointer}
details.tech pre{white-space:pre-wrap;overflow-wrap:anywhere;font-size:11.5px;color:#6b8f83;max-height:260px;overflow:auto;margin:8px 0 0}
)CSS";

// The link to the import configuration screen.
std::string screen_link() {
  return "<a href=\"" + std::string(IMPORT_SCREEN_PAGE) + "\">取り込み設定画面</a>";
}

// Header cells shown of one row before the rest are counted, and the code
// points shown of one cell.
constexpr std::size_t kCellsShown = 30;
constexpr std::size_t kCellLimit = 40;

std::string cell_span(std::string_view text, std::string_view cls) {
  const std::string shown = safe_text::quote(text, kCellLimit);
  return "<span class=\"" + std::string(cls) + "\">" + (shown.empty() ? "（空）" : esc(shown)) + "</span>";
}

// The export's header row as one configuration read it.
std::string header_cells(const ConfigFit& fit) {
  std::string out = "<div class=\"row\">ファイルの見出しの行";
  if (fit.guessed) {
    out += "（文字コードを「" + esc(safe_text::quote(fit.encoding)) + "」と見当をつけて読んだもの）";
  } else if (!fit.encoding.empty()) {
    out += "（文字コード「" + esc(safe_text::quote(fit.encoding)) + "」で読んだもの）";
  }
  out += ":</div><div class=\"cells\">";
  for (std::size_t i = 0; i < fit.header.size() && i < kCellsShown; ++i) out += cell_span(fit.header[i], "cell");
  if (fit.header.size() > kCellsShown) {
    out += "<span class=\"cell none\">ほか" + std::to_string(fit.header.size() - kCellsShown) + "列</span>";
  }
  if (fit.header.empty()) out += "<span class=\"cell none\">見出しの行がありません</span>";
  return out + "</div>";
}

// What one configuration looks for, each column marked found or missing.
std::string expected_cells(const ConfigFit& fit) {
  std::string out = "<div class=\"row\">この設定が探す列（✓ 見つかった ／ ✗ 見つからない）:</div><div class=\"cells\">";
  for (const std::string& column : fit.expected) {
    const bool missing = std::find(fit.missing.begin(), fit.missing.end(), column) != fit.missing.end();
    out += cell_span((missing ? "✗ " : "✓ ") + column, missing ? "cell miss" : "cell");
  }
  return out + "</div>";
}

// One configuration beside the file: the file's header row, what the
// configuration looks for, and why it could not be matched or which
// encoding the file seems to be in.
std::string fit_card(const ConfigFit& fit) {
  std::string out = "<div class=\"card fit\"><b>" + esc(config_label(fit.name, fit.path)) + "</b>";
  out += header_cells(fit);
  if (!fit.problem.empty()) {
    out += "<div class=\"note\">この設定は使えません: " + esc(safe_text::clean(fit.problem)) + "</div>";
  } else {
    out += expected_cells(fit);
  }
  if (!fit.likely_encoding.empty()) {
    out += "<div class=\"note\">文字コード「" + esc(safe_text::quote(fit.encoding)) +
           "」では読めない文字があります。このファイルは「" + esc(fit.likely_encoding) +
           "」で書かれているようです。取り込み設定の encoding を確かめてください。</div>";
  }
  return out + "</div>\n";
}

// No configuration fits: that is the cause, and each configuration is shown
// beside the file's own header row.
std::string fits_section(const ReadFailure& failure) {
  std::string out = "<h2>このファイルに合う取り込み設定がありません</h2>\n<div class=\"card cause\">" +
                    esc_lines(failure.cause) +
                    "<br>ファイルの見出しの行と、それぞれの取り込み設定が探す列を並べました。</div>\n";
  for (const ConfigFit& fit : failure.fits) out += fit_card(fit);
  out += "<div class=\"card\">" + screen_link() + "で、お使いのシステムの書き出す列の見出しと設定を見比べてください。" +
         "<br><a href=\"" + std::string(QA_PAGE_NAME) + "#q-config\">ソルネちゃんのQ&amp;Aで、くわしい直し方を見る</a></div>\n";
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

// The causes met most often: shown when the page knows no better.
std::string common_causes() {
  return "<h2>よくある原因は、この3つです</h2>\n"
         "<div class=\"card\"><b>① 予約システムの書き出し形式が、まだsoruneに登録されていない</b><br>"
         "はじめて使う形式のファイルだと、読み方が分からず止まります。<br>"
         "→ いちばん多い原因です。下の「してほしいこと」の2へ。</div>\n"
         "<div class=\"card\"><b>② ファイルが途中までしか保存されていない</b><br>"
         "書き出しの途中でコピーされた場合など。もう一度書き出すと直ることがあります。</div>\n"
         "<div class=\"card\"><b>③ 予約一覧ではないファイルが入っていた</b><br>"
         "別の書類のCSV・PDFが、まちがってフォルダに入っていませんか？</div>\n";
}

// What to do, and where the file is now.
std::string what_to_do(std::string_view inbox, ErrorFilePlace place) {
  std::string out =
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
  // A file name may hold bytes that are no UTF-8 (on Linux a name is any
  // bytes); the page stays valid UTF-8 and shows them as \xNN.
  if (!inbox.empty()) out += "<div class=\"path\">" + esc(safe_text::quote(inbox, 0)) + "</div>";
  return out + "</div>\n";
}

}  // namespace


std::string render_error_html(std::string_view filename, const ReadFailure& failure, std::string_view inbox,
                              ErrorFilePlace place) {
  const bool spreadsheet = is_spreadsheet(file_kind(filename).value_or(FileKind::pdf));
  std::string out = page_start("sorune ｜ 読み取れませんでした", {ERROR_CSS});
  out += "<div class=\"wrap\">\n";

  out += "<div class=\"head\">" + sorune_img("sad") + "<div class=\"t\">読み取れませんでした</div><div class=\"f\">" +
         esc(safe_text::quote(filename, 0)) + "</div></div>\n";
  // The kind was decided where the failure was caught: a known cause comes
  // first and stands alone; only a failure the page knows nothing of gets
  // the causes met most often.
  const bool known = failure.kind != ReadFailure::Kind::other && !failure.cause.empty();
  if (failure.kind == ReadFailure::Kind::no_fitting_config) {
    out += fits_section(failure);
  } else if (known) {
    out += cause_section(safe_text::clean(failure.cause), spreadsheet);
  } else {
    out += common_causes();
  }
  out += what_to_do(inbox, place);
  if (spreadsheet && !known) {
    out += "<div class=\"card\">CSV・Excel の読み方（取り込み設定）は、" + screen_link() + "で確かめられます。</div>\n";
  }

  out +=
      "<div class=\"ok\">🦷 予約データが壊れたり、消えたりはしていません。安心してください。<br>"
      "このファイルは読み飛ばしただけなので、次のファイルからは通常どおり動きます。</div>\n";

  // The newline after <pre> is dropped by every HTML parser, so a trace that
  // itself begins with a line break keeps it.
  if (!failure.trace.empty()) {
    out += "<details class=\"tech\"><summary>くわしい情報（お問い合わせのときに使います）</summary><pre>\n" +
           esc(safe_text::clean(failure.trace)) + "</pre></details>\n";
  }
  out += "</div>\n";
  out += PAGE_END;
  return out;
}

}  // namespace sorune
