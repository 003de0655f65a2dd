/*
 * Turns the parts of a Review into pieces of HTML, and changes nothing but the text it returns.
 * The lead line and the handled note put times, days and reasons through esc, because they become
 * markup. The script element carries the same kind of text as JSON, so it needs another escape.
 * with_marks_notice works on a finished page instead and hands it back unchanged while there is no
 * problem to tell.
 */
#include "report/review_page.h"

#include "common/json.h"
#include "report/page_helpers.h"
#include "report/page_notice.h"

namespace sorune {

namespace {

// "07" -> "7"; the text itself when it holds no number.
std::string unpadded(std::string_view two) {
  if (two.size() == 2 && two[0] == '0') return std::string(two.substr(1));
  return std::string(two);
}

// An index past the end counts as no digit, so a caller may ask for places a short text does not
// have.
bool digits_at(std::string_view t, std::initializer_list<std::size_t> at) {
  for (std::size_t i : at) {
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::string short_time_label(std::string_view t) {
  // The length is tested first, so reading t[4] and t[7] stays inside the text. Only the shape is
  // checked, not the calendar: "2025-13-40" passes and becomes "13/40".
  const bool date = t.size() >= 10 && t[4] == '-' && t[7] == '-' && digits_at(t, {0, 1, 2, 3, 5, 6, 8, 9});
  if (!date) return std::string(t);
  std::string out = unpadded(t.substr(5, 2)) + "/" + unpadded(t.substr(8, 2));
  if (t.size() == 10) return out;
  // The seconds are neither needed nor looked at: "2025-01-03 09:05:30" gives "1/3 09:05". Month
  // and day lose their leading zero, the hour keeps it.
  if (t.size() >= 16 && t[10] == ' ' && t[13] == ':' && digits_at(t, {11, 12, 14, 15})) {
    return out + " " + std::string(t.substr(11, 5));
  }
  // A date with something else behind it comes back whole, so no part of an unexpected text is
  // dropped silently.
  return std::string(t);
}

std::string review_lead_html(const Review& review, std::size_t n_new) {
  // Without an earlier check n_new goes unused and the page gets no new-count element.
  if (review.first_check()) {
    return "<div class=\"review-lead first\">前回のチェックがないため、今回はすべての指摘をそのまま表示しています</div>";
  }
  std::string out = "<div class=\"review-lead\">新しい指摘 <span id=\"new-count\">" + std::to_string(n_new) +
                    "</span>件（前回のチェック " + esc(short_time_label(review.previous_check)) + " から）</div>";
  if (!review.first_days.empty()) {
    std::string days = day_label(review.first_days.front());
    // The front day is named and counted, so the number is one less than the size: three first
    // days read as the first one and ほか2日.
    if (review.first_days.size() > 1) days += " ほか" + std::to_string(review.first_days.size() - 1) + "日";
    out += "<div class=\"review-first-days\">今回はじめてチェックした日（" + esc(days) +
           "）の指摘は、比べる前回がないため新規の印を付けずに表示しています</div>";
  }
  return out;
}

std::string handled_note_html(const Mark& mark) {
  std::string out = "<div class=\"handled-note\">確認済み " + esc(short_time_label(mark.at));
  if (!mark.reason.empty()) out += "（" + esc(mark.reason) + "）";
  return out + "</div>";
}

std::string review_data_script(const Review& review) {
  // An explicit array, because a default Json is null: with no marks the script still reads [] and
  // can go through it.
  Json marks = Json::array();
  for (const Mark& m : review.marks) {
    marks.push_back(Json{{"key", m.key}, {"day", m.day}, {"reason", m.reason}, {"at", m.at}});
  }
  const Json data{{"marks_file", review.marks_file}, {"today", review.today}, {"marks", std::move(marks)}};
  // Bytes that are no UTF-8 (a path) become U+FFFD rather than failing the page.
  const std::string text = data.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out = "<script type=\"application/json\" id=\"sorune-review\">";
  for (char c : text) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out + "</script>\n";
}

std::string with_marks_notice(std::string_view html, const Review& review) {
  if (review.marks_problem.empty()) return std::string(html);
  return with_notice(html, "確認済みの記録（確認済み.json）を使えませんでした",
                     "ファイル: " + review.marks_file + "\n理由: " + review.marks_problem +
                         "\n今回は確認済みの印を使わずにチェックしたため、確認済みにした指摘もふつうのカードとして出ています。"
                         "\nこのファイルを削除してから、カードの「確認済みにする」でもう一度印を付けてください。");
}

const std::string_view REVIEW_CSS = R"CSS(
.review-lead{font-size:17px;font-weight:bold;margin:0 0 4px}
.review-lead.first{font-size:14px;font-weight:normal;color:#546e7a}
.review-first-days{font-size:12px;color:#546e7a;margin:0 0 4px}
.card-head .new{background:#d81b60;color:#fff;font-size:12px;font-weight:bold;border-radius:999px;padding:2px 10px}
details.handled-list,details.gone-list{background:rgba(255,255,255,.6);border-radius:14px;margin:0 0 12px;padding:0 12px}
details.handled-list>summary,details.gone-list>summary{font-weight:600;color:#546e7a;cursor:pointer;padding:12px 4px}
.card.handled{opacity:.8}
.handled-note{margin-top:6px;font-size:13px;color:#2e7d32;font-weight:600}
.card.gone{border-left-color:#b0bec5;background:#f5f5f5;color:#90a4ae}
.card.gone .card-body,.card.gone .cat{color:#90a4ae;text-decoration:line-through}
.card.gone .lv{background:#b0bec5}
)CSS";

}  // namespace sorune
