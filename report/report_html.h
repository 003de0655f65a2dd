// The result page: verdict banner, counters, one card per finding sorted by
// severity, the vacancy dashboard, the informational blocks and the footer,
// as one self-contained HTML document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/patrol.h"
#include "model/record.h"
#include "report/review.h"
#include "settings/sorune_settings.h"

namespace sorune {

// The whole result page. Only the number of records and their 予約日 texts
// are read from `recs`; `shift` null or empty means no schedule; `stats` null
// or empty leaves the dashboard out. `auto_run` marks a check that ran
// without a user command. The clinic name comes from `settings`, null
// meaning the program-wide S(). `import_config` names the import
// configuration the list was read through, on a quiet line under the
// sources ("" for a list read without one). `review` (null: none, the page
// of a single check) is what earlier checks and the 確認済み marks tell of
// `issues`, its findings one per issue in their order. Only builds text: the
// caller writes it.
//
// With a review, the page keeps to this markup, which its script (marking a
// finding 確認済み, undoing it) relies on:
// - every finding card, open, handled or gone, is
//   <div class="card {err|warn|note} …" data-key="{finding_key}" data-day="{escaped 予約日}">;
// - a new card has <span class="new">新規</span> in its .card-head;
// - handled cards (class handled) stand inside
//   <details class="handled-list" id="handled-list"><summary>確認済み（<span class="n">N</span>件）</summary>…</details>,
//   present also with none, each with a <div class="handled-note"> reading
//   「確認済み {M/D}（{reason}）」 (no brackets for an empty reason);
// - gone cards (class gone) stand inside
//   <details class="gone-list"><summary>前回のチェックから解消（N件）</summary>…</details>,
//   only when there are some;
// - <script type="application/json" id="sorune-review">{"marks_file": "<full
//   path of 確認済み.json>", "today": "YYYY-MM-DD", "marks": [<the marks that
//   hold, as the file has them>]}</script>, "<" written as \u003c; a mark of a
//   day before today is not among them, so the next write lets it go;
// - the counts the script keeps up to date: the banner's new findings in
//   <span id="new-count"> (only when a day was checked before), the banner's
//   headline count in <span id="banner-count"> (absent on the mistake-free
//   banner), the counter boxes' .count.err .n, .count.warn .n and
//   .count.note .n, and the day chips of day_index.h (button.dchip with
//   data-day, the count in .dc-n as "N件"). Every count leaves handled and
//   gone findings out.
std::string render_html(const std::vector<AppointmentRecord>& recs, const std::vector<Issue>& issues,
                        const std::vector<InfoBlock>& infos, const ShiftSchedule* shift = nullptr,
                        const DayStats* stats = nullptr, std::string_view src_yoyaku = "",
                        std::string_view src_shift = "", bool auto_run = false, const Settings* settings = nullptr,
                        std::string_view import_config = "", const Review* review = nullptr);

namespace internal {

// The markup of one informational block: its kind's pictogram and its title
// with the dates shown as day labels.
std::string _info_block(const InfoBlock& block);

}  // namespace internal

}  // namespace sorune
