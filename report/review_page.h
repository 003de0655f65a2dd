// The pieces of the result page that show a Review (report/review.h): the
// banner's first line about new findings, the note on a handled card, the
// review data the page's script reads, the notice about a marks file that
// cannot be used, and their style rules. render_html puts them together;
// the markup contract the page's script relies on is in report_html.h.
#pragma once

#include <string>
#include <string_view>

#include "report/review.h"

namespace sorune {

// "YYYY-MM-DD HH:MM:SS" -> "1/3 18:02"; "YYYY-MM-DD" -> "1/3". Text of
// another shape comes back unchanged.
std::string short_time_label(std::string_view time);

// The banner's leading line(s): 「新しい指摘 N件（前回のチェック M/D HH:MM
// から）」 with N in <span id="new-count">, or, when no covered day was
// checked before, the plain words that nothing is compared yet; a line on
// the days checked for the first time when only some were. `n_new` counts
// the new findings that are not handled.
std::string review_lead_html(const Review& review, std::size_t n_new);

// 「確認済み {M/D}（{reason}）」 in a <div class="handled-note">; without the
// brackets when no reason was given.
std::string handled_note_html(const Mark& mark);

// The <script type="application/json" id="sorune-review"> element: the marks
// file, today and the marks that hold, every "<" written as \u003c.
std::string review_data_script(const Review& review);

// `html` with the notice that the marks file cannot be used, while
// review.marks_problem says so; else `html` unchanged.
std::string with_marks_notice(std::string_view html, const Review& review);

// The style rules of these pieces and of new, handled and gone cards.
extern const std::string_view REVIEW_CSS;

}  // namespace sorune
