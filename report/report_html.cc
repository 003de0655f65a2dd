/*
 * Renders the result page of one check as a single HTML text. Findings are first split into open
 * and handled ones; the counts, the banner, the day chips and the main cards come from the open
 * ones, while handled and gone findings go into folded lists. What a Review says of a finding is
 * looked up by the finding's position in the caller's vector, so pointers into that vector are
 * passed around instead of copies. Long sections go through a byte budget that counts what it
 * drops. Scripts are written last, after the elements they work on.
 */
#include "report/report_html.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "common/text.h"
#include "report/dashboard.h"
#include "report/day_index.h"
#include "report/marks_script.h"
#include "report/page_budget.h"
#include "report/page_frame.h"
#include "report/page_helpers.h"
#include "report/page_print.h"
#include "report/review_page.h"
#include "report/results_page.h"

namespace sorune {

namespace {

// Cards and information blocks use content-visibility:auto with a 90px placeholder height, so a
// browser can skip laying out those off screen in a long page. PRINT_CSS sets them back to
// visible, and a new rule here that relies on a background needs a counterpart there.
const std::string_view REPORT_CSS = R"CSS(
*,*::before,*::after{box-sizing:border-box}
html,body{margin:0}
body{font-family:"Segoe UI","Yu Gothic UI","Hiragino Sans",sans-serif;color:#37474f;background:linear-gradient(160deg,#e0f7fa,#fff3e0);min-height:100vh}
.wrap{max-width:900px;margin:0 auto;padding:20px 12px 40px}
header{background:linear-gradient(135deg,#26c6da,#66bb6a);color:#fff;border-radius:20px;box-shadow:0 8px 24px rgba(38,198,218,.35);padding:18px 22px}
header h1{font-size:26px;margin:0 0 10px}
.chips{display:flex;flex-wrap:wrap;gap:8px}
.chip{background:rgba(255,255,255,.25);border-radius:999px;padding:3px 12px;font-size:13px}
.banner{display:flex;align-items:center;gap:22px;border-radius:20px;box-shadow:0 4px 14px rgba(0,0,0,.08);padding:16px 20px;margin:18px 0}
.banner-txt{flex:1;min-width:0;text-align:center;overflow-wrap:anywhere}
.banner .big{font-size:26px;font-weight:bold}
.banner.perfect{background:linear-gradient(135deg,#fff9c4,#c8e6c9);color:#2e7d32}
.banner.good{background:linear-gradient(135deg,#e1f5fe,#fff9c4);color:#0277bd}
.banner.alert{background:linear-gradient(135deg,#ffebee,#fff3e0);color:#c62828}
img.sorune{flex-shrink:0;width:112px;height:112px;border-radius:50%;object-fit:cover;object-position:top;border:4px solid rgba(255,255,255,.8);box-shadow:0 4px 12px rgba(0,0,0,.15)}
.counts{display:flex;gap:10px;margin:0 0 18px}
.count{flex:1 1 0;min-width:0;background:#fff;border-radius:16px;text-align:center;padding:12px 4px;box-shadow:0 2px 8px rgba(0,0,0,.05)}
.count .n{font-size:26px;font-weight:bold}
.count.err .n{color:#e53935}
.count.warn .n{color:#fb8c00}
.count.note .n{color:#8e24aa}
.count .t{font-size:12px;color:#777}
.card{background:#fff;border-radius:16px;border-left:8px solid #ccc;padding:12px 16px;margin:0 0 12px;box-shadow:0 2px 8px rgba(0,0,0,.05)}
.card.err{border-left-color:#e53935}
.card.warn{border-left-color:#fb8c00}
.card.note{border-left-color:#8e24aa}
.card-head{display:flex;flex-wrap:wrap;align-items:center;gap:8px;margin-bottom:6px}
.card-head .emoji{font-size:22px;line-height:1}
.card-head .cat{font-weight:bold;overflow-wrap:anywhere}
.card-head .date{background:#eceff1;color:#546e7a;font-size:12px;border-radius:999px;padding:2px 10px}
.lv{margin-left:auto;color:#fff;font-size:12px;border-radius:999px;padding:2px 10px;background:#ccc}
.lv-err{background:#e53935}
.lv-warn{background:#fb8c00}
.lv-note{background:#8e24aa}
.card-body{color:#37474f;line-height:1.7;overflow-wrap:anywhere}
.nocard{text-align:center;color:#78909c;padding:18px}
h2{font-size:19px;color:#00695c;margin:28px 0 12px}
h2 .sub{font-size:12px;color:#80cbc4;font-weight:normal}
details.info{background:#fff;border-radius:14px;overflow:hidden;margin:0 0 10px;box-shadow:0 2px 8px rgba(0,0,0,.05)}
details.info>summary{display:flex;align-items:center;gap:8px;font-weight:600;color:#37474f;cursor:pointer;list-style:none;padding:12px 16px;overflow-wrap:anywhere}
details.info>summary::-webkit-details-marker{display:none}
.badge{flex:none;margin-left:auto;background:#eceff1;color:#546e7a;font-size:12px;border-radius:999px;padding:1px 9px}
.info-body{border-top:1px dashed #eceff1;padding:6px 16px 12px}
.line{font-size:13px;color:#455a64;overflow-wrap:anywhere}
footer{text-align:center;color:#90a4ae;font-size:12px;margin:32px 0 0;overflow-wrap:anywhere}
a.qa-link{display:inline-block;background:#fff;color:#00695c;font-size:13px;font-weight:600;text-decoration:none;border-radius:999px;padding:8px 18px;margin-bottom:10px;box-shadow:0 2px 8px rgba(0,0,0,.06)}
a.qa-link:hover{background:#e0f7fa}
.card,details.info{content-visibility:auto;contain-intrinsic-size:auto 90px}
)CSS";

// Local time of rendering, as 2026-07-04 08:05.
std::string now_text() {
  std::time_t t = std::time(nullptr);
  char buf[32] = "";
  // buf starts out empty, so when localtime gives no result the function returns an empty text and
  // the header chip shows the clock sign without a time.
  if (const std::tm* tm = std::localtime(&t)) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", tm);
  return buf;
}

// Today's date on the local clock.
std::chrono::year_month_day today_date() {
  std::time_t t = std::time(nullptr);
  const std::tm* tm = std::localtime(&t);
  // The value returned here has year, month and day 0, which is no real date; ok() on it is false.
  if (!tm) return {};
  // tm_year counts from 1900 and tm_mon from 0: July 2026 arrives as 126 and 6 and becomes 2026
  // and 7. tm_mday already starts at 1.
  return std::chrono::year_month_day{std::chrono::year{tm->tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(tm->tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(tm->tm_mday)}};
}

// The records' distinct 予約日 texts in ascending text order.
std::set<std::string> record_days(const std::vector<AppointmentRecord>& recs) {
  std::set<std::string> days;
  for (const AppointmentRecord& r : recs) days.insert(r.date());
  return days;
}

// Gives a dash for no day, one label for a single day, and otherwise the first and last label
// only: 令和8.07.04 to 令和8.07.05 reads 7/4（土） 〜 7/5（日）. Days without records in between are not
// marked.
std::string period_text(const std::set<std::string>& days) {
  if (days.empty()) return "—";
  std::string out = day_label(*days.begin());
  if (days.size() > 1) out += " 〜 " + day_label(*days.rbegin());
  return out;
}

// `lead` opens the banner's text (the review's line on new findings); with
// it, the headline count carries the id the page's script updates.
std::string banner(int n_err, int n_rest, const std::string& lead = "") {
  auto count = [&](int n) {
    return lead.empty() ? std::to_string(n) : "<span id=\"banner-count\">" + std::to_string(n) + "</span>";
  };
  // The perfect banner needs both numbers to be 0. It shows no count, so the page then has no
  // banner-count element even when a lead is given.
  if (n_err == 0 && n_rest == 0) {
    return "<div class=\"banner perfect\">" + sorune_img("perfect") + "<div class=\"banner-txt\">" + lead +
           "<div class=\"big\">🎉 予約ミスなし！</div>"
           "<div>あとは空き枠チェック。下のダッシュボードへ！🦷✨</div></div></div>\n";
  }
  if (n_err == 0) {
    return "<div class=\"banner good\">" + sorune_img("normal") + "<div class=\"banner-txt\">" + lead +
           "<div class=\"big\">😊 エラーはゼロ！</div><div>確認しておきたい項目が " + count(n_rest) +
           " 件あります。</div></div></div>\n";
  }
  // With at least one error only the errors are counted: n_err 2 and n_rest 5 give a headline of
  // 2, and the other 5 are left to the boxes and cards.
  return "<div class=\"banner alert\">" + sorune_img("alert") + "<div class=\"banner-txt\">" + lead +
         "<div class=\"big\">🔍 発見！ " + count(n_err) +
         " 件</div><div>修正が必要な予約がありそうです。カードをチェック！</div></div></div>\n";
}

// What a review adds to one card: its key, its state's class and mark.
struct CardReview {
  // Escaped by card() when it is written as the data-key attribute, unlike note, which goes into
  // the page as it stands.
  std::string key;
  std::string cls;    // "", "handled" or "gone"
  bool is_new = false;
  std::string note;   // markup after the body (the handled note)
};

// The engine starts every message with the finding's day, which its card
// shows as a badge. What only belonged to the date goes with it: a weekday
// in brackets (the badge shows the weekday) and the separators after it.
std::string message_after_day(const Issue& issue) {
  // Works on a view into the message and cuts from its front. With the day 令和8.07.04, the message
  // 令和8.07.04（土曜）: 重複 loses the day, then （土曜）, then the colon and the space, and 重複 is left.
  std::string_view rest = issue.message;
  // A message that does not begin with its day is returned whole, so a date further inside the
  // text stays.
  if (issue.day.empty() || !rest.starts_with(issue.day)) return issue.message;
  rest.remove_prefix(issue.day.size());
  for (std::string_view weekday : WEEKDAYS) {
    const std::string bracketed = "（" + std::string(weekday) + "曜）";
    if (rest.starts_with(bracketed)) {
      rest.remove_prefix(bracketed.size());
      break;
    }
  }
  static constexpr std::u32string_view kSeparators = U":：、，,";
  // The separators are compared as code points because the full-width ones take several bytes in
  // UTF-8; a byte-wise cut could stop in the middle of a character. If nothing but separators
  // follows the day, the body becomes empty.
  const std::u32string cps = text::to_u32(rest);
  std::size_t k = 0;
  while (k < cps.size() && (text::is_space(cps[k]) || kSeparators.find(cps[k]) != std::u32string_view::npos)) ++k;
  return text::to_utf8(std::u32string_view(cps).substr(k));
}

// Builds the markup of one finding, for open, handled and gone ones alike. Without a CardReview
// the card has no data-key, no 新規 label and no note. The level's class is used twice, for the
// card's border and for the level pill.
std::string card(const Issue& issue, const CardReview* review = nullptr) {
  const std::string cls = level_class(issue.level);
  std::string badge;
  if (!issue.day.empty()) badge = "<span class=\"date\">" + esc(day_label(issue.day)) + "</span>";
  const std::string body = message_after_day(issue);
  std::string body_html;
  // Escaping comes first and the line breaks are replaced afterwards; the other way round the br
  // tags would be escaped and shown as text. Going byte by byte is sound, since no byte of a
  // multi-byte UTF-8 character equals a line feed.
  for (char c : esc(body)) {
    if (c == '\n') {
      body_html += "<br>";
    } else {
      body_html += c;
    }
  }
  // The state class is added to the level class, not put in its place, so a handled error has the
  // classes err and handled and keeps its level's colour rule.
  const std::string classes = review && !review->cls.empty() ? cls + " " + review->cls : cls;
  const std::string key = review ? " data-key=\"" + esc(review->key) + "\"" : "";
  const std::string is_new = review && review->is_new ? "<span class=\"new\">新規</span>" : "";
  return "<div class=\"card " + classes + "\"" + key + " data-day=\"" + card_day_attr(issue) +
         "\"><div class=\"card-head\">" + is_new + "<span class=\"emoji\">" +
         std::string(category_emoji(issue.category)) + "</span><span class=\"cat\">" +
         esc(category_name(issue.category)) + "</span>" + badge + "<span class=\"lv lv-" + cls + "\">" +
         esc(issue.level.text()) + "</span></div><div class=\"card-body\">" + body_html + "</div>" +
         (review ? review->note : "") + "</div>\n";
}

// Neither cls nor label is escaped, so callers pass fixed texts only.
std::string count_box(const char* cls, int n, const char* label) {
  return std::string("<div class=\"count ") + cls + "\"><div class=\"n\">" + std::to_string(n) + "</div><div class=\"t\">" +
         label + "</div></div>";
}

// The line closing a section whose budget was spent.
std::string left_out_line(std::size_t count, std::string_view unit) {
  return "<div class=\"nocard\">" + esc(left_out_text(count, unit)) + "</div>\n";
}

// The per-day free-slot blocks repeat what the dashboard shows slot by slot.
bool shown_among_infos(InfoKind kind) { return kind != InfoKind::kFreeSlots && kind != InfoKind::kLunchFreeSlots; }

std::string_view info_emoji(InfoKind kind) {
  // There is no default branch, so a compiler that checks enum switches can point out a kind added
  // later. The kinds that only break get the general sign below.
  switch (kind) {
    case InfoKind::kFirstVisitLinks: return "🤝";
    case InfoKind::kIsolatedGaps: return "🧩";
    case InfoKind::kSpecialSlots: return "🚑";
    case InfoKind::kMonthMismatch:
    case InfoKind::kFreeSlots:
    case InfoKind::kLunchFreeSlots:
    case InfoKind::kChairBalance: break;
  }
  return "ℹ️";
}

// The review of the finding `i` points at, one of `issues`; null without one.
const FindingReview* review_of(const Review* review, const std::vector<Issue>& issues, const Issue* i) {
  if (!review) return nullptr;
  // The pointer's distance from the start of the vector is the index into findings: a pointer to
  // the third issue gives 2. This holds only for pointers into `issues` itself; a copy of an issue
  // must not be passed. An index past the end of findings gives null, as without a review.
  const auto at = static_cast<std::size_t>(i - issues.data());
  return at < review->findings.size() ? &review->findings[at] : nullptr;
}

// The findings the page lists as open (and counts) and the handled ones,
// each sorted by level; with a review, the new ones lead within a level.
struct Listed {
  // Both lists point into the caller's issues, which must neither be destroyed nor reallocated
  // while a Listed is in use.
  std::vector<const Issue*> open;
  std::vector<const Issue*> handled;
};

Listed listed(const std::vector<Issue>& issues, const Review* review) {
  Listed out;
  for (const Issue* i : sorted_by_level(issues)) {
    // A finding without an entry gives null here and is listed as open, so it is not lost from the
    // page.
    const FindingReview* f = review_of(review, issues, i);
    (f && f->status == FindingStatus::kHandled ? out.handled : out.open).push_back(i);
  }
  if (review) {
    auto is_new = [&](const Issue* i) {
      const FindingReview* f = review_of(review, issues, i);
      return f && f->status == FindingStatus::kNew;
    };
    // The level is compared first, so a new finding moves ahead only within its own level. Known
    // and new of one level followed by a new one of the next come out as new, known, next level.
    // Being stable, the sort keeps the earlier order among equals.
    std::stable_sort(out.open.begin(), out.open.end(), [&](const Issue* a, const Issue* b) {
      if (level_rank(a->level) != level_rank(b->level)) return level_rank(a->level) < level_rank(b->level);
      return is_new(a) && !is_new(b);
    });
  }
  return out;
}

// The folded lists of handled and gone findings, each a card like the
// others.
std::string review_lists(const std::vector<Issue>& issues, const Listed& l, const Review& review) {
  // This list is written even when nothing is handled, with the count 0, while the gone list below
  // is left out when empty. The number covers all handled findings, including those the budget
  // keeps off the page.
  std::string out = "<details class=\"handled-list\" id=\"handled-list\"><summary>確認済み（<span class=\"n\">" +
                    std::to_string(l.handled.size()) + "</span>件）</summary>\n";
  // A quarter of the card budget is 3 MiB. Handled and gone cards each have their own, so many of
  // them take no room from the open cards, which are written earlier under the full 12 MiB.
  PageBudget handled(CARD_BUDGET_BYTES / 4);
  for (const Issue* i : l.handled) {
    // Not null here: listed() puts a finding among the handled ones only after it found an entry
    // with that status. The mark may still be absent, and the card then has no note.
    const FindingReview* f = review_of(&review, issues, i);
    const CardReview cr{f->key, "handled", false, f->mark ? handled_note_html(*f->mark) : ""};
    handled.add(out, [&] { return card(*i, &cr); });
  }
  if (handled.left_out() > 0) out += left_out_line(handled.left_out(), "件の指摘");
  out += "</details>\n";
  if (review.gone.empty()) return out;
  out += "<details class=\"gone-list\"><summary>前回のチェックから解消（" + std::to_string(review.gone.size()) +
         "件）</summary>\n";
  PageBudget gone(CARD_BUDGET_BYTES / 4);
  // A gone finding brings its own copy of the issue and its key. It is not an element of `issues`,
  // so review_of cannot be used for it.
  for (const RecordedFinding& g : review.gone) {
    const CardReview cr{g.key, "gone", false, ""};
    gone.add(out, [&] { return card(g.issue, &cr); });
  }
  if (gone.left_out() > 0) out += left_out_line(gone.left_out(), "件の指摘");
  return out + "</details>\n";
}

}  // namespace

namespace internal {

std::string _info_block(const InfoBlock& block) {
  // The title begins with the block's day: shown as its label.
  std::string shown = block.title;
  // Only the day at the very start is replaced: a title beginning with 令和8.07.04 then begins with
  // 7/4（土）. The result is plain text and is escaped further down.
  if (!block.day.empty() && shown.starts_with(block.day)) shown.replace(0, block.day.size(), day_label(block.day));

  std::string body;
  // The badge below counts every entry of lines, so a line that is empty after trimming still adds
  // one.
  for (const std::string& line : block.lines) body += "<div class=\"line\">" + esc(text::trim(line)) + "</div>";
  return "<details class=\"info\"><summary>" + std::string(info_emoji(block.kind)) + " " + esc(shown) +
         "<span class=\"badge\">" + std::to_string(block.lines.size()) + "</span></summary><div class=\"info-body\">" +
         body + "</div></details>\n";
}

}  // namespace internal

// Puts the page together from top to bottom. settings, shift and review may be null: the first
// falls back to S(), a missing shift is shown as なし, and without a review all marks parts are left
// out.
std::string render_html(const std::vector<AppointmentRecord>& recs, const std::vector<Issue>& issues,
                        const std::vector<InfoBlock>& infos, const ShiftSchedule* shift, const DayStats* stats,
                        std::string_view src_yoyaku, std::string_view src_shift, bool auto_run,
                        const Settings* settings, std::string_view import_config, const Review* review) {
  const Settings& st = settings ? *settings : S();
  const std::set<std::string> days = record_days(recs);
  const std::string period = period_text(days);

  // What the page lists and counts: handled findings are in no count.
  const Listed list = listed(issues, review);
  // day_chips takes issues by value, not pointers, hence the copies. Their addresses lie outside
  // `issues`, so lookups with review_of go on using list.open.
  std::vector<Issue> open;
  for (const Issue* i : list.open) open.push_back(*i);
  // A clinic-defined level has no counter box of its own.
  int n_err = 0, n_warn = 0, n_note = 0;
  std::size_t n_new = 0;
  for (const Issue* i : list.open) {
    if (i->level.kind() == Severity::Kind::kError) ++n_err;
    if (i->level.kind() == Severity::Kind::kWarning) ++n_warn;
    if (i->level.kind() == Severity::Kind::kNote) ++n_note;
    if (const FindingReview* f = review_of(review, issues, i); f && f->status == FindingStatus::kNew) ++n_new;
  }

  // Without a review both views are empty and add nothing to the style sheet.
  const std::string_view review_css = review ? std::string_view(REVIEW_CSS) : std::string_view();
  const std::string_view marks_css = review ? std::string_view(kMarksCss) : std::string_view();
  // The title is passed as plain text because page_start escapes it. Among rules of equal weight
  // the later one wins, so PRINT_CSS has to follow REPORT_CSS to override it on paper.
  std::string out = page_start("🦷 ミオラ " + period,
                               {REPORT_CSS, DASHBOARD_CSS, DAY_INDEX_CSS, PRINT_CSS, RESULTS_LINK_CSS, review_css, marks_css});
  out += "<div class=\"wrap\">\n";

  out += "<header><h1>🦷 ミオラ結果</h1><div class=\"print-clinic\">" + esc(st.clinic_name) + "</div><div class=\"chips\"><span class=\"chip\">📅 " + esc(period) +
         "</span><span class=\"chip\">🗂️ 予約 " + std::to_string(recs.size()) + "件</span><span class=\"chip\">📋 シフト表: " +
         (shift && !shift->empty() ? "あり" : "なし") + "</span><span class=\"chip\">🕐 " + now_text() + " " +
         (auto_run ? "（自動実行）" : "") + "</span></div></header>\n";

  // Findings at a level from the settings are counted in no box, but they
  // still need a look: the banner must not call such a run mistake-free.
  out += banner(n_err, static_cast<int>(open.size()) - n_err, review ? review_lead_html(*review, n_new) : "");
  // The boxes can add up to less than the banner's number: with no error, 3 warnings and 1 finding
  // at a clinic-defined level they show 0, 3 and 0, while the banner says 4.
  out += "<div class=\"counts\">" + count_box("err", n_err, "エラー（要修正）") + count_box("warn", n_warn, "警告（要確認）") +
         count_box("note", n_note, "注意（参考）") + "</div>\n";

  // Judged by the open findings, so a page whose findings are all handled shows this line too.
  if (open.empty()) out += "<div class=\"nocard\">問題カードはありません 🎈</div>\n";
  // Without records both ends of the range are empty texts. The markup is kept in a variable
  // because whether it is empty also decides if the day index script is written.
  const std::string index =
      day_index_html(day_chips(open, days.empty() ? "" : *days.begin(), days.empty() ? "" : *days.rbegin(), today_date()));
  out += index;
  // Sorted by level, so what a spent budget leaves out are the least serious.
  PageBudget cards(CARD_BUDGET_BYTES);
  for (const Issue* i : list.open) {
    const FindingReview* f = review_of(review, issues, i);
    // A finding without a review entry is drawn with a null pointer instead of this empty value,
    // since a CardReview with an empty key would still write a data-key attribute.
    const CardReview cr = f ? CardReview{f->key, "", f->status == FindingStatus::kNew, ""} : CardReview{};
    cards.add(out, [&] { return card(*i, f ? &cr : nullptr); });
  }
  if (cards.left_out() > 0) out += left_out_line(cards.left_out(), "件の指摘");
  if (review) out += review_lists(issues, list, *review);

  // Gets the settings chosen at the top, not the parameter, which may be null.
  out += _dashboard(stats, &st, shift);

  // The heading only when a block follows it.
  PageBudget blocks(INFO_BUDGET_BYTES);
  bool heading = false;
  for (const InfoBlock& b : infos) {
    // Hidden kinds are skipped before the budget sees them, so they neither bring up the heading
    // nor count as left out.
    if (!shown_among_infos(b.kind)) continue;
    if (!heading) out += "<h2>📎 参考情報（正常な運用など）</h2>\n";
    heading = true;
    blocks.add(out, [&] { return internal::_info_block(b); });
  }
  if (blocks.left_out() > 0) out += left_out_line(blocks.left_out(), "件の参考情報");

  std::string shift_name = esc(src_shift);
  // The page name contains an ampersand, written as an entity in the address; the browser turns it
  // back, so the link reaches the file of that name in the same folder.
  out += "<footer><a class=\"qa-link\" href=\"ソルネちゃんのQ&amp;A.html\">🦷 わからないことは「ソルネちゃんのQ&amp;A」へ</a> " +
         results_index_link() + "<div>" +
         esc(st.clinic_name) + " ミオラ ｜ 予約一覧: " + esc(src_yoyaku) + " ｜ シフト表: " +
         (shift_name.empty() ? "なし" : shift_name) + "</div>";
  if (!import_config.empty()) out += "<div class=\"config\">取り込み設定: " + esc(import_config) + "</div>";
  out += "</footer>\n";
  out += "</div>\n";
  // Has to stand before the marks script, which reads this data: an inline script runs as soon as
  // it is parsed and finds only what is above it.
  if (review) out += review_data_script(*review);
  if (!index.empty()) out += "<script>" + std::string(DAY_INDEX_SCRIPT) + "</script>\n";
  // Tests all issues, not just the open ones, so a page with only handled findings still has the
  // script that can undo a mark.
  if (review && !issues.empty()) out += "<script>" + std::string(kMarksScript) + "</script>\n";
  out += PAGE_END;
  // Works on the finished text, so nothing may be appended to `out` after this point.
  return review ? with_marks_notice(out, *review) : out;
}

}  // namespace sorune
