// The day index above the finding cards: one chip per day with findings
// (its label, its count and the colour of its most serious level), today's
// chip marked, and a level filter beside it. A small script of the page
// shows the cards of the chosen day and level only; without script the
// index stays hidden and every card shows.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "check/patrol.h"
#include "settings/severity.h"

namespace sorune {

// The card class of a level: err, warn, note; a clinic-defined level is
// shown as a note (and so filtered with the notes).
std::string level_class(const Severity& level);

// The data-day value of a finding's card, escaped: its day's 予約日 text,
// or "nodate" for a finding without a day, which the undated findings' chip
// carries too.
std::string card_day_attr(const Issue& issue);

// One chip of the index.
struct DayChip {
  std::string key;    // the 予約日 text the day's cards carry; empty for findings without a date
  std::string label;  // 7/4（土）, or 日付なし
  int count = 0;
  std::string worst;  // level class of the day's most serious finding; empty without findings
  bool today = false;
  bool operator==(const DayChip&) const = default;
};

// The chips of `issues`, in calendar order (undated findings last). When
// `today` lies within the period from `first_day` to `last_day` (予約日
// texts), its chip is marked, and a today without findings still gets a
// chip, with the count 0.
std::vector<DayChip> day_chips(const std::vector<Issue>& issues, std::string_view first_day,
                               std::string_view last_day, std::chrono::year_month_day today);

// The index's markup (hidden until the script shows it) and the line shown
// when no card matches; empty when there are no chips. Each chip is a
// <button class="dchip {worst}"> whose data-day is the key its cards carry
// ("nodate" for the undated ones), its count in <span class="dc-n">N件</span>.
std::string day_index_html(const std::vector<DayChip>& chips);

// The index's rules of the page's style sheet, and the script that filters
// the cards (the text of a <script> element).
extern const std::string_view DAY_INDEX_CSS;
extern const std::string_view DAY_INDEX_SCRIPT;

}  // namespace sorune
