/*
 * Turns raw values into the text and markup that page builders join together. Outside text goes
 * through esc before it enters a page, and the date functions share reiwa_to_date, so a text that
 * names no real day is handled in one place. Pictures are read from disk and embedded on each
 * call, and a failure there costs the page only its picture.
 */
#include "report/page_helpers.h"

#include <cstdio>
#include <exception>

#include "common/base64.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "common/text.h"
#include "model/notation.h"
#include "platform/sorune_paths.h"

namespace sorune {

// Built on the first call and kept for the whole run, so references to it stay valid. List JPEG
// files only: sorune_img_from writes image/jpeg for every entry.
const std::map<std::string, std::string>& SORUNE() {
  static const std::map<std::string, std::string> table = {
      {"normal", "ソルネちゃん_ver5.jpg"},
      {"perfect", "ソルネちゃん（喜び座り）.jpg"},
      {"party", "ソルネちゃん（めっちゃ喜び立ち）.jpg"},
      {"alert", "ソルネちゃん（怒り＋バインダー）.jpg"},
      {"angry", "ソルネちゃん（怒りバージョン）.jpg"},
      {"sad", "ソルネちゃん（悲しみバージョン）.jpg"},
      {"fly", "ソルネちゃん（歯ブラシ跨り）.jpg"},
      {"patrol", "ソルネちゃん（立ち＋歯ブラシ下向き）.jpg"},
      {"patrol2", "ソルネちゃん（立ち＋歯ブラシ上向き）.jpg"},
  };
  return table;
}

const std::string& ASSET_DIR() {
  static const std::string dir = files::join(files::join(bundle_dir(), "ソルネちゃん"), "web");
  return dir;
}

std::string sorune_img(std::string_view kind, std::string_view cls) {
  return internal::sorune_img_from(ASSET_DIR(), kind, cls);
}

std::string esc(std::string_view value) {
  // A bidirectional control in a file name or a record would reverse what
  // the page shows (a name ending in "fdp.exe" shown as "exe.pdf").
  const std::string shown = safe_text::escape_bidi_controls(value);
  std::string out;
  out.reserve(shown.size());
  // One pass over the characters, so the & of an entity just written is not escaped again: a<b
  // becomes a&lt;b. Going byte by byte is fine for UTF-8, whose multi-byte characters contain no
  // ASCII bytes.
  for (char c : shown) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#x27;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string esc(long long value) { return std::to_string(value); }

std::string esc_lines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  // The test is <= so that a final line break still yields its empty last line: "a\n" gives
  // "a<br>". Empty text runs once and gives empty text.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out += (start == 0 ? "" : "<br>") + esc(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::optional<std::chrono::year_month_day> reiwa_to_date(std::string_view datestr) {
  static const text::Regex pattern("令和(\\d+)\\.(\\d+)\\.(\\d+)");
  auto m = pattern.search(datestr);
  if (!m) return std::nullopt;
  auto era_year = text::parse_int(m->str(1));
  auto month = text::parse_int(m->str(2));
  auto day = text::parse_int(m->str(3));
  // Out-of-range numbers name no day; the bounds also keep the int casts safe.
  if (!era_year || !month || !day || *era_year > 10000 || *month > 12 || *day > 31) return std::nullopt;
  // Reiwa 1 is 2019, hence 2018 plus the era year: 令和8 gives 2026. The ok() test below then
  // rejects days the month lacks, such as 8.02.30.
  std::chrono::year_month_day ymd{std::chrono::year(2018 + static_cast<int>(*era_year)),
                                  std::chrono::month(static_cast<unsigned>(*month)),
                                  std::chrono::day(static_cast<unsigned>(*day))};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string fmt_min(int mins) { return notation::fmt(mins); }

std::string day_label(std::string_view datestr) {
  auto ymd = reiwa_to_date(datestr);
  if (!ymd) return std::string(datestr);
  // ISO numbers run from 1 to 7 and WEEKDAYS from 0, hence the minus one below: 4 July 2026 is a
  // Saturday, 6, and takes index 5, 土.
  unsigned iso = std::chrono::weekday(std::chrono::sys_days(*ymd)).iso_encoding();  // 1 = Monday
  return std::to_string(static_cast<unsigned>(ymd->month())) + "/" + std::to_string(static_cast<unsigned>(ymd->day())) +
         "（" + std::string(WEEKDAYS[iso - 1]) + "）";
}

std::string hours_txt(long long units, int slot_min) {
  char buf[64];
  // The cast comes first so the product and the division are done in floating point; %g drops
  // trailing zeros, so 4 units of 15 minutes give 1, not 1.000000.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(units) * slot_min / 60.0);
  return std::string(buf) + "時間";
}

namespace internal {

std::string sorune_img_from(std::string_view asset_dir, std::string_view kind, std::string_view cls) {
  // Best effort: a page must stay whole when a picture is missing, so every
  // failure gives the empty text.
  try {
    auto it = SORUNE().find(std::string(kind));
    if (it == SORUNE().end()) return "";
    std::string bytes = files::read_all(files::join(asset_dir, it->second), 16u << 20);
    return "<img class=\"" + std::string(cls) + "\" src=\"data:image/jpeg;base64," + base64::encode(bytes) +
           "\" alt=\"ソルネちゃん\">";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace internal

}  // namespace sorune
