// What every page shares: the mascot pictures embedded as data URIs, HTML
// escaping, the display notations for dates, times and hour totals, and the
// constants of the vacancy display.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorune {

// Mascot kind -> picture file name (JPEG) in ASSET_DIR().
const std::map<std::string, std::string>& SORUNE();

// The bundle folder's "ソルネちゃん/web", worked out on first use.
const std::string& ASSET_DIR();

// Fill rates (percent) at or above FILL_GOOD are "good", at or above FILL_MID "mid".
inline constexpr int FILL_GOOD = 90;
inline constexpr int FILL_MID = 75;
// One-character weekday names, index 0 = Monday.
inline constexpr std::array<std::string_view, 7> WEEKDAYS = {"月", "火", "水", "木", "金", "土", "日"};

// An <img> start tag with the picture of `kind` as a base64 data URI and
// `cls` as its class (not escaped: callers pass fixed class names). The
// empty text for an unknown kind or a missing or unreadable picture, so a
// page stays whole without it.
std::string sorune_img(std::string_view kind, std::string_view cls = "sorune");

// HTML-escapes & < > " ' (as &amp; &lt; &gt; &quot; &#x27;) and shows each
// bidirectional control as the text "\uNNNN" (as the log and the
// unreadable-file page do), so no outside value reorders the page around
// it; everything else, line breaks included, stays.
std::string esc(std::string_view value);
// Integers are shown in decimal.
std::string esc(long long value);
// Each line of `text` escaped, the lines joined by <br>.
std::string esc_lines(std::string_view text);

// The first 令和N.M.D anywhere in the text as a calendar date; absent when
// there is none or it names no real day (month 13, 30 February).
std::optional<std::chrono::year_month_day> reiwa_to_date(std::string_view datestr);

// Minutes since midnight -> HH:MM, without wrapping at midnight (1500 -> 25:00).
std::string fmt_min(int mins);

// 令和8.07.04 -> 7/4（土）; text without a valid Reiwa date comes back unchanged.
std::string day_label(std::string_view datestr);

// Slot units (one chair for one slot of `slot_min` minutes, the settings'
// slot length) -> hours in printf %g form followed by 時間: 3 units of 15
// minutes give 0.75時間.
std::string hours_txt(long long units, int slot_min);

namespace internal {

// sorune_img with the pictures looked for in `asset_dir`.
std::string sorune_img_from(std::string_view asset_dir, std::string_view kind, std::string_view cls = "sorune");

}  // namespace internal

}  // namespace sorune
