/*
 * Builds the vacancy section of the result page as one string of HTML. _dashboard walks the days
 * once: a closed day goes straight to its own card, while an open day is summed, rated, ranked and
 * then drawn. The cards pass through a byte budget, but totals and ranking take in each open day.
 * Long periods switch to compact rows, which share one chair table and are unfolded in the browser
 * by DASHBOARD_SCRIPT. The table fills while the cards are built, so it may be written into the
 * page only after the last card. The script and _slot_row describe the same row and must change
 * together.
 */
#include "report/dashboard.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <vector>

#include "check/schedule_day.h"
#include "model/notation.h"
#include "report/page_budget.h"
#include "report/page_helpers.h"

namespace sorune {

namespace {

// printf rounding (an exact half goes to the even neighbour: 62.5 -> 62),
// which is what the figures are meant to read.
std::string pct_text(double pct, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, pct);
  return buf;
}

// A capacity of zero counts as full, which avoids the division and keeps a day with only lunch
// slots from looking unsold. The same holds for the whole period when no day is open. Otherwise 5
// of 8 gives 62.5, which pct_text prints as 62 without decimals.
double fill_pct(long long cap, long long book) {
  return cap == 0 ? 100.0 : 100.0 * static_cast<double>(book) / static_cast<double>(cap);
}

// A placeholder that the page's script fills with the rows of `data`.
std::string lazy_rows(const std::string& data) { return "<div class=\"slots\" data-s=\"" + esc(data) + "\"></div>"; }

// The JSON array of `texts`, each one HTML-escaped first, so that the
// script can put them into the page as they are.
std::string json_escaped_texts(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& t : texts) {
    // The length test works as a "not the first" flag because even an empty text adds its two
    // quotes, so `out` is longer than the bracket from the first entry on.
    if (out.size() > 1) out += ',';
    out += '"';
    // The texts pass through two languages here: esc makes them fit for the script's innerHTML,
    // then the backslashes make them fit for a JSON string. The caller escapes the whole array
    // once more for the attribute, and the browser takes that outer layer off before JSON.parse
    // sees the text.
    for (char c : esc(t)) {
      if (c == '"' || c == '\\') out += '\\';
      if (static_cast<unsigned char>(c) < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
        out += buf;
      } else {
        out += c;
      }
    }
    out += '"';
  }
  return out + "]";
}

// `chairs` is null for rows in full markup, else the page's chair table,
// which the compact rows point into.
std::string day_card(const std::string& key, const std::vector<SlotStat>& slots, const internal::DaySummary& sum,
                     double pct, long long empty, int slot_min, const std::string& lunch_text,
                     internal::ChairTable* chairs) {
  // The class comes from the unrounded rate while the card prints the rounded one, so a day just
  // under a threshold can show the threshold's figure in the lower colour.
  const std::string cls = internal::_fill_cls(pct);
  std::string gap_rows, lunch_rows;
  if (chairs) {
    // Both calls number chairs in the same table, rows outside lunch first, so the order in which
    // cards are built decides the numbers. They are meaningful only together with the table that
    // is written out at the end.
    const std::string gap = internal::_slot_data(slots, false, *chairs), lunch = internal::_slot_data(slots, true, *chairs);
    if (!gap.empty()) gap_rows = lazy_rows(gap);
    if (!lunch.empty()) lunch_rows = lazy_rows(lunch);
  } else {
    for (const SlotStat& s : slots) {
      // This is the same test as in _slot_data, so a day lists the same slots in either form. A
      // full or overbooked slot gets no row.
      if (s.book >= s.cap) continue;
      (s.lunch ? lunch_rows : gap_rows) += internal::_slot_row(s, slot_min);
    }
  }
  // The sold-out line depends on the rows outside lunch alone. It can therefore stand above a list
  // of free lunch slots, in keeping with the day's rate, which leaves lunch out as well.
  std::string body = gap_rows.empty() ? "<div class=\"line\">空き枠なし！完売です 🎉</div>" : gap_rows;
  if (!lunch_rows.empty()) {
    body += "<div class=\"lunch-sub\">🍱 昼休み帯 " + esc(lunch_text) + "（交代休憩のため参考）<span class=\"lunch-note\">空き " +
            hours_txt(sum.lunch_cap - sum.lunch_book, slot_min) + "</span></div>" + lunch_rows;
  }
  // One rounded text serves both the bar's width and the printed figure, so the two cannot
  // disagree.
  const std::string pct0 = pct_text(pct, 0);
  return "<details class=\"day " + cls + "\"><summary><span class=\"d-date\">" + esc(day_label(key)) +
         "</span><span class=\"d-bar\"><span class=\"d-fill " + cls + "\" style=\"width:" + pct0 +
         "%\"></span></span><span class=\"d-pct " + cls + "\">" + pct0 + "%</span><span class=\"d-empty\">" +
         (empty > 0 ? "空き " + hours_txt(empty, slot_min) : std::string("満枠✨")) + "</span></summary><div class=\"day-body\">" +
         body + "</div></details>\n";
}

// A day the shift schedule shows as closed has nothing to sell: the card
// says 休診 and lists only the slots that hold bookings anyway (the finding
// 休診日に予約 asks to move them).
std::string closed_day_card(const std::string& key, const std::vector<SlotStat>& slots, int slot_min) {
  std::string rows;
  for (const SlotStat& s : slots) {
    // The test looks at bookings and not at capacity, so a booked slot is listed even where the
    // capacity is zero. Lunch slots are listed among the others, and the rows are full markup even
    // when the open days use compact data.
    if (s.book <= 0) continue;
    std::string dots;
    for (int i = 0; i < s.book; ++i) dots += "<span class=\"dot on\">●</span>";
    rows += "<div class=\"slot\"><span class=\"time\">" + fmt_min(s.t) + "〜" + fmt_min(s.t + slot_min) +
            "</span><span class=\"dots\">" + dots + "</span><span class=\"cnt\">" + esc(s.book) + "件</span></div>\n";
  }
  return "<details class=\"day closed\"><summary><span class=\"d-date\">" + esc(day_label(key)) +
         "</span><span class=\"d-bar closed\"></span><span class=\"d-pct closed\">休診</span><span class=\"d-empty\">" +
         (rows.empty() ? "" : "予約あり") + "</span></summary><div class=\"day-body\"><div class=\"line\">" +
         "シフト表では出勤者がいない休診日です。空き枠には数えません。</div>" + rows + "</div></details>\n";
}

}  // namespace

namespace internal {

DaySummary _day_summary(const std::vector<SlotStat>& slots) {
  DaySummary sum;
  for (const SlotStat& s : slots) {
    // Capping per slot keeps one overbooked slot from hiding room in another. Two slots of
    // capacity 2 with 3 and 0 bookings give 2 of 4, a rate of 50 percent; the raw sum would claim
    // 75. It also means that booked never exceeds capacity in the sums, so the differences taken
    // later are not negative.
    long long counted = std::min(s.book, s.cap);
    if (s.lunch) {
      sum.lunch_cap += s.cap;
      sum.lunch_book += counted;
    } else {
      sum.cap += s.cap;
      sum.book += counted;
    }
  }
  return sum;
}

std::string _fill_cls(double pct) {
  // The returned words double as class names in DASHBOARD_CSS and are compared as text when
  // _dashboard picks the picture, so renaming one means changing all three places.
  if (pct >= FILL_GOOD) return "good";
  if (pct >= FILL_MID) return "mid";
  return "bad";
}

int ChairTable::index(const std::string& name) {
  // The number offered is the table's size before the insertion, which is the position push_back
  // then fills. So names[at[name]] is the name itself, and a known name returns its old number and
  // leaves `names` alone. Both members must only grow together.
  auto [it, fresh] = at.try_emplace(name, static_cast<int>(names.size()));
  if (fresh) names.push_back(name);
  return it->second;
}

std::string _slot_data(const std::vector<SlotStat>& slots, bool lunch, ChairTable& chairs) {
  std::string out;
  for (const SlotStat& s : slots) {
    if (s.lunch != lunch || s.book >= s.cap) continue;
    if (!out.empty()) out += ',';
    out += std::to_string(s.t) + "." + std::to_string(s.book) + "." + std::to_string(s.cap) + ".";
    // The same bookable chairs as the full row names.
    const int open = std::max(s.cap - s.book, 0);
    // Two limits apply: with 1 place open and 3 free chairs only the first chair is listed, and
    // with 3 places open but 1 chair known the loop ends at that chair. Chairs cut off here do not
    // enter the table.
    for (int i = 0; i < open && i < static_cast<int>(s.free.size()); ++i) {
      if (i > 0) out += '-';
      out += std::to_string(chairs.index(s.free[static_cast<std::size_t>(i)]));
    }
  }
  return out;
}

std::size_t _rows_with_room(const DayStats& stats) {
  std::size_t n = 0;
  for (const auto& [key, slots] : stats) {
    // Lunch slots and the slots of closed days count too, since no schedule is consulted here. The
    // result is thus an upper bound on the rows that the cards of open days can show.
    for (const SlotStat& s : slots) n += s.book < s.cap ? 1 : 0;
  }
  return n;
}

std::string _slot_row(const SlotStat& s, int slot_min) {
  // Together the two counts make up the capacity: 1 of 3 booked draws one filled dot and two open
  // ones. An overbooked slot, 3 of 2, would draw two filled dots and none open, while the count
  // beside them still prints 3/2.
  const int booked = std::min(s.book, s.cap);
  const int open = std::max(s.cap - s.book, 0);
  std::string dots;
  for (int i = 0; i < booked; ++i) dots += "<span class=\"dot on\">●</span>";
  for (int i = 0; i < open; ++i) dots += "<span class=\"dot off\">●</span>";
  // Only as many chairs as can still be booked: a free chair without staff is no vacancy.
  std::string names;
  for (int i = 0; i < open && i < static_cast<int>(s.free.size()); ++i) {
    if (i > 0) names += ", ";
    names += s.free[static_cast<std::size_t>(i)];
  }
  std::string free = names.empty() ? "" : "<span class=\"free\">空き: " + esc(names) + "</span>";
  return "<div class=\"slot\"><span class=\"time\">" + fmt_min(s.t) + "〜" + fmt_min(s.t + slot_min) +
         "</span><span class=\"dots\">" + dots + "</span><span class=\"cnt\">" + esc(s.book) + "/" + esc(s.cap) +
         "</span>" + free + "</div>\n";
}

}  // namespace internal

std::string _dashboard(const DayStats* stats, const Settings* settings, const ShiftSchedule* shift) {
  if (!stats || stats->empty()) return "";
  const Settings& st = settings ? *settings : S();
  // The engine cut the day into slots of the settings' length: every slot
  // unit below is one chair for that long.
  const int slot_min = st.slot_min;
  const std::string lunch_text = st.lunch_window_text();

  struct Rank {
    long long empty;
    std::string key;
    double pct;
  };
  std::vector<Rank> ranking;
  std::string cards;
  // Every open day counts in the totals and the ranking; only the day
  // cards have a budget.
  PageBudget budget(DAY_BUDGET_BYTES);
  // A long period's rows are most of the page and slow its opening: they go
  // into the page as compact data that the script turns into rows when a
  // day is opened.
  const bool compact = internal::_rows_with_room(*stats) > LAZY_ROWS_FROM;
  // One table serves all days, so a chair that is free in hundreds of slots has its name in the
  // page once. It stays empty when the rows are full markup.
  internal::ChairTable chairs;
  long long total_cap = 0, total_book = 0;
  for (const auto& [key, slots] : *stats) {  // map order = text order of the day keys
    // A key that cannot be read as a date is treated as an open day, because the schedule can only
    // be asked about a date.
    const std::optional<YearMonthDay> date = reiwa_to_md(key);
    if (date && check::is_closed_day(shift, *date)) {
      // The key and slots are captured by name because they are structured bindings, which a plain
      // [&] may capture only from C++20 on. Skipping the rest of the loop is what keeps a closed
      // day out of the ranking and the totals.
      budget.add(cards, [&, &key = key, &slots = slots] { return closed_day_card(key, slots, slot_min); });
      continue;
    }
    internal::DaySummary sum = internal::_day_summary(slots);
    double pct = fill_pct(sum.cap, sum.book);
    long long empty = std::max(sum.cap - sum.book, 0LL);
    ranking.push_back({empty, key, pct});
    budget.add(cards, [&, &key = key, &slots = slots] {
      return day_card(key, slots, sum, pct, empty, slot_min, lunch_text, compact ? &chairs : nullptr);
    });
    total_cap += sum.cap;
    total_book += sum.book;
  }

  // The rate is taken from the summed slots and is not the mean of the daily rates, so big days
  // weigh more. A day with 10 of 10 and a day with 0 of 30 give 25 percent, not 50.
  const double total_pct = fill_pct(total_cap, total_book);
  const std::string cls = internal::_fill_cls(total_pct);
  const char* mood = cls == "good" ? "party" : cls == "mid" ? "fly" : "sad";

  // Days with equal free room keep the order of the map, so ties do not shuffle between runs.
  std::stable_sort(ranking.begin(), ranking.end(), [](const Rank& a, const Rank& b) { return a.empty > b.empty; });
  std::string worst;
  for (std::size_t i = 0; i < ranking.size() && i < 3; ++i) {
    const Rank& r = ranking[i];
    // The list is sorted by free room, so a zero here means that the rest are zero too. Fewer than
    // three days are named then, and with none the whole line is left out below.
    if (r.empty == 0) continue;
    if (!worst.empty()) worst += "　";
    // The percentage is the day's fill rate, as on its card: said so, lest
    // it read as the free share beside the free hours.
    // One entry is never broken across lines, so its figures stay together.
    worst += "<span class=\"w-day\"><b>" + esc(day_label(r.key)) + "</b> 空き " + hours_txt(r.empty, slot_min) +
             "（埋まり " + pct_text(r.pct, 0) + "%）</span>";
  }

  std::string out =
      "<h2>🈳 空き枠ダッシュボード <span class=\"sub\">〜 予約枠は医院の在庫。売れ残りゼロを目指そう！〜</span></h2>\n";
  out += "<div class=\"fillbox " + cls + "\"><div class=\"fill-main\"><div class=\"fill-pct\">" + pct_text(total_pct, 1) +
         "<span class=\"pct-unit\">%</span></div><div class=\"fill-label\">期間全体の予約埋まり率</div></div>"
         "<div class=\"fill-detail\"><div>🪑 埋まっている枠: <b>" +
         hours_txt(total_book, slot_min) + "</b></div><div>🕳️ 空いている枠（売れ残り）: <b>" +
         hours_txt(total_cap - total_book, slot_min) + "</b></div></div>" + sorune_img(mood, "sorune sorune-fill") +
         "</div>\n";
  if (!worst.empty()) out += "<div class=\"worst\">🚩 空きが多い日: " + worst + "</div>\n";
  // The note is appended directly and not through the budget, so it appears even though the budget
  // is spent.
  if (budget.left_out() > 0) {
    cards += "<div class=\"line\">" + esc(left_out_text(budget.left_out(), "日分")) + "</div>\n";
  }
  if (compact) {
    // The chair table is complete only now, after the loop. The script element follows the cards
    // because it looks them up as soon as it runs. Its text goes in unescaped, so DASHBOARD_SCRIPT
    // must never contain a closing script tag.
    out += "<noscript><div class=\"line\">時間帯ごとの空き枠は、スクリプトを有効にして日ごとのカードを開くと表示されます。</div></noscript>\n"
           "<div class=\"days\" data-slot-min=\"" +
           std::to_string(slot_min) + "\" data-chairs=\"" + esc(json_escaped_texts(chairs.names)) + "\">\n" + cards +
           "</div>\n<script>" + std::string(DASHBOARD_SCRIPT) + "</script>\n";
  } else {
    out += "<div class=\"days\">\n" + cards + "</div>\n";
  }
  return out;
}

// Each placeholder loses its data-s once filled, so the click and the toggle that follows it do
// not build the rows twice. Both listeners use the capture phase, which the toggle event needs
// because it does not bubble. Chair names arrive already escaped and are put in as markup.
const std::string_view DASHBOARD_SCRIPT = R"JS(
(function () {
  var days = document.querySelector('.days[data-chairs]');
  if (!days) return;
  var chairs = JSON.parse(days.getAttribute('data-chairs'));
  var step = Number(days.getAttribute('data-slot-min'));
  function hm(m) {
    var h = Math.floor(m / 60), mm = m % 60;
    return (h < 10 ? '0' : '') + h + ':' + (mm < 10 ? '0' : '') + mm;
  }
  // One slot "start.book.cap.chair-chair" as the full markup writes it.
  function row(f) {
    var p = f.split('.'), t = +p[0], book = +p[1], cap = +p[2], dots = '', i;
    for (i = 0; i < Math.min(book, cap); i++) dots += '<span class="dot on">●</span>';
    for (i = 0; i < cap - book; i++) dots += '<span class="dot off">●</span>';
    var names = p[3] ? p[3].split('-').map(function (k) { return chairs[+k]; }).join(', ') : '';
    return '<div class="slot"><span class="time">' + hm(t) + '〜' + hm(t + step) + '</span><span class="dots">' + dots +
      '</span><span class="cnt">' + book + '/' + cap + '</span>' +
      (names ? '<span class="free">空き: ' + names + '</span>' : '') + '</div>\n';
  }
  function fill(day) {
    day.querySelectorAll('.slots[data-s]').forEach(function (el) {
      el.innerHTML = el.getAttribute('data-s').split(',').map(row).join('');
      el.removeAttribute('data-s');
    });
  }
  // Before the click opens the day, so its rows are there when it shows;
  // a day opened otherwise gets them on its toggle.
  document.addEventListener('click', function (e) {
    var s = e.target.closest && e.target.closest('details.day > summary');
    if (s) fill(s.parentNode);
  }, true);
  document.addEventListener('toggle', function (e) {
    if (e.target.matches && e.target.matches('details.day[open]')) fill(e.target);
  }, true);
})();
)JS";

// Day cards outside the view are not laid out until needed, with 44px standing in for their
// height. On narrow screens the free chairs wrap to their own line, indented by 106px: the 96px
// time column plus the 10px gap. If either changes, the indent must follow.
const std::string_view DASHBOARD_CSS = R"CSS(
.fillbox{background:#fff;border-radius:20px;border-top:6px solid #ccc;display:flex;flex-wrap:wrap;gap:24px;align-items:center;padding:18px 22px;margin:0 0 14px;box-shadow:0 4px 14px rgba(0,0,0,.06)}
.fillbox.good{border-top-color:#43a047}
.fillbox.mid{border-top-color:#fb8c00}
.fillbox.bad{border-top-color:#e53935}
.fill-pct{font-size:44px;font-weight:800;color:#00695c;line-height:1}
.pct-unit{font-size:20px}
.fill-label{font-size:12px;color:#78909c;margin-top:6px}
.fill-detail{font-size:14px;color:#455a64;line-height:2}
img.sorune-fill{width:96px;height:96px;margin-left:auto}
.worst{background:#fff3e0;color:#e65100;font-size:14px;border-radius:14px;padding:10px 16px;margin:0 0 14px}
.w-day{white-space:nowrap}
details.day{background:#fff;border-radius:14px;overflow:hidden;margin:0 0 8px;box-shadow:0 2px 8px rgba(0,0,0,.05)}
details.day{content-visibility:auto;contain-intrinsic-size:auto 44px}
details.day>summary{display:flex;align-items:center;gap:12px;cursor:pointer;list-style:none;padding:10px 14px;font-size:14px}
details.day>summary::-webkit-details-marker{display:none}
.d-date{flex:none;width:84px;font-weight:bold;color:#37474f}
.d-bar{flex:1;min-width:30px;height:14px;background:#eceff1;border-radius:999px;overflow:hidden}
.d-fill{display:block;height:100%;border-radius:999px}
.d-fill.good{background:linear-gradient(90deg,#66bb6a,#26c6da)}
.d-fill.mid{background:linear-gradient(90deg,#ffca28,#fb8c00)}
.d-fill.bad{background:linear-gradient(90deg,#ef5350,#e53935)}
.d-pct{flex:none;width:48px;text-align:right;font-weight:bold}
.d-pct.good{color:#43a047}
.d-pct.mid{color:#fb8c00}
.d-pct.bad{color:#e53935}
.d-bar.closed{background:repeating-linear-gradient(135deg,#eceff1 0 6px,#f7f9fa 6px 12px)}
.d-pct.closed{color:#78909c}
details.day.closed .d-empty{color:#e53935;font-weight:bold}
details.day.closed .dot.on{color:#ef5350}
.d-empty{flex:none;width:110px;text-align:right;font-size:12px;color:#78909c}
.day-body{border-top:1px dashed #eceff1;padding:8px 14px 12px}
.lunch-sub{font-size:13px;color:#8d6e63;font-weight:600;border-top:1px dashed #eceff1;margin-top:8px;padding-top:8px}
.lunch-note{font-size:12px;color:#bcaaa4;font-weight:normal;margin-left:8px;display:inline-block;white-space:nowrap}
.slot{display:flex;flex-wrap:wrap;align-items:center;gap:10px;font-size:13px;padding:2px 0}
.slot .time{flex:none;width:96px;color:#607d8b}
.slot .dots{min-width:84px}
.dot.on{color:#26c6da}
.dot.off{color:#ffab91}
.slot .cnt{flex:none;width:44px;color:#90a4ae}
.slot .free{font-size:12px;color:#b0bec5;overflow-wrap:anywhere}
@media (max-width:520px){
.fillbox{padding:16px}
.fill-detail{order:1}
.slot{row-gap:0;padding:3px 0}
.slot .free{flex-basis:100%;padding-left:106px}
}
)CSS";

}  // namespace sorune
