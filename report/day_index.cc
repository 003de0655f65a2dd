/*
 * Turns the list of findings into a row of day chips and a level filter, and supplies the script
 * that hides the cards not chosen. day_chips groups the findings by day, keeps the most serious
 * level of each, adds today where needed and sorts by date; day_index_html then writes the chips
 * as buttons. The script matches buttons to cards by comparing text, so the day values and level
 * classes written here must equal those on the cards, which card_day_attr and level_class provide.
 */
#include "report/day_index.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "report/page_helpers.h"

namespace sorune {

namespace {

// The value of data-day for findings without a date.
constexpr std::string_view NO_DAY = "nodate";

DayChip chip_of(std::string key, std::string label) {
  DayChip c;
  c.key = std::move(key);
  c.label = std::move(label);
  return c;
}

std::string level_title(std::string_view cls) {
  // These words must stay in step with level_class, whose results come in here. Anything other
  // than the two named classes reads as a note.
  if (cls == "err") return "エラー";
  if (cls == "warn") return "警告";
  return "注意";
}

std::string chip_html(const DayChip& c) {
  // A chip without findings, as today's may be, gets the class "none". The style sheet has no rule
  // for it, so its dot keeps the neutral grey.
  const std::string worst = c.worst.empty() ? "none" : c.worst;
  // An empty key must not go out as an empty data-day, since that value belongs to the button for
  // all days and would switch the filter off.
  std::string out = "<button type=\"button\" class=\"dchip " + worst + (c.today ? " today" : "") + "\" data-day=\"" +
                    esc(c.key.empty() ? NO_DAY : c.key) + "\" aria-pressed=\"false\"";
  if (!c.worst.empty()) out += " title=\"いちばん重い指摘: " + level_title(c.worst) + "\"";
  out += "><span class=\"dc-lv\"></span>" + esc(c.label) + "<span class=\"dc-n\">" + std::to_string(c.count) + "件</span>";
  if (c.today) out += "<span class=\"dc-today\">今日</span>";
  return out + "</button>";
}

}  // namespace

std::string level_class(const Severity& level) {
  // There is no default label, so a compiler that checks enum switches can point here when a new
  // kind is added.
  switch (level.kind()) {
    case Severity::Kind::kError: return "err";
    case Severity::Kind::kWarning: return "warn";
    case Severity::Kind::kNote:
    case Severity::Kind::kCustom: break;
  }
  return "note";
}

std::string card_day_attr(const Issue& issue) { return esc(issue.day.empty() ? NO_DAY : issue.day); }

std::vector<DayChip> day_chips(const std::vector<Issue>& issues, std::string_view first_day,
                               std::string_view last_day, std::chrono::year_month_day today) {
  std::map<std::string, DayChip> by_key;  // text order of the 予約日 texts
  // The ranks live beside the chips because a chip keeps only the class text, which cannot be
  // compared by seriousness.
  std::map<std::string, int> worst_rank;
  DayChip undated = chip_of("", "日付なし");
  int undated_rank = 99;
  for (const Issue& i : issues) {
    DayChip* chip = &undated;
    int* rank = &undated_rank;
    if (!i.day.empty()) {
      // The chip is built for each finding but kept only for the first one of its day. The pointer
      // taken next stays good because a std::map does not move its entries.
      auto [it, fresh] = by_key.try_emplace(i.day, chip_of(i.day, day_label(i.day)));
      chip = &it->second;
      rank = &worst_rank.try_emplace(i.day, 99).first->second;
    }
    ++chip->count;
    // A smaller rank is more serious, and 99 stands for "none seen yet", so real ranks must stay
    // below it. A day with a note and then an error ends as "err", in whichever order the two
    // arrive.
    if (level_rank(i.level) < *rank) {
      *rank = level_rank(i.level);
      chip->worst = level_class(i.level);
    }
  }

  std::vector<DayChip> chips;
  bool today_found = false;
  for (auto& [key, chip] : by_key) {
    // A key that is no date yields an empty optional, which never equals a date, so such a chip is
    // not marked.
    if (reiwa_to_date(key) == today) {
      chip.today = true;
      today_found = true;
    }
    chips.push_back(std::move(chip));
  }
  const auto first = reiwa_to_date(first_day), last = reiwa_to_date(last_day);
  // Both ends of the period count as inside. If either text cannot be read as a date the period is
  // unknown, and no empty chip is added for today.
  if (!today_found && first && last && *first <= today && today <= *last) {
    // A day without findings: keyed by the date itself, which no card carries.
    const int y = static_cast<int>(today.year()) - 2018;
    char key[32];
    // Reiwa 1 is 2019, hence the 2018 above: the year 2027 gives 9, and the fourth of July is
    // padded to 令和9.07.04. The text has to be one that reiwa_to_date can read, or the sort below
    // would put today behind the dated chips.
    std::snprintf(key, sizeof key, "令和%d.%02u.%02u", y, static_cast<unsigned>(today.month()),
                  static_cast<unsigned>(today.day()));
    DayChip t = chip_of(key, day_label(key));
    t.today = true;
    chips.push_back(std::move(t));
  }
  // Calendar order where the keys are dates, so that 令和10 follows 令和9.
  std::stable_sort(chips.begin(), chips.end(), [](const DayChip& a, const DayChip& b) {
    auto da = reiwa_to_date(a.key), db = reiwa_to_date(b.key);
    if (da && db) return *da < *db;
    // Keys that are no dates go behind all dates. Two of them compare as equal, and the stable
    // sort leaves them in the text order of the map.
    return da.has_value() && !db.has_value();
  });
  // Added after the sort, so the undated chip comes last even behind keys that could not be read.
  if (undated.count > 0) chips.push_back(std::move(undated));
  return chips;
}

std::string day_index_html(const std::vector<DayChip>& chips) {
  if (chips.empty()) return "";
  // The two buttons for everything start out pressed with empty values, matching the script's
  // empty filters at the start. The level buttons carry the class names that level_class returns.
  std::string out =
      "<nav class=\"day-index\" id=\"day-index\" aria-label=\"指摘の絞り込み\" hidden>\n"
      "<div class=\"idx-row\"><span class=\"idx-h\">レベル</span><div class=\"idx-btns\" role=\"group\" "
      "aria-label=\"レベルで絞り込み\"><button type=\"button\" class=\"lvb all\" data-lv=\"\" "
      "aria-pressed=\"true\">すべて</button><button type=\"button\" class=\"lvb err\" data-lv=\"err\" "
      "aria-pressed=\"false\">エラー</button><button type=\"button\" class=\"lvb warn\" data-lv=\"warn\" "
      "aria-pressed=\"false\">警告</button><button type=\"button\" class=\"lvb note\" data-lv=\"note\" "
      "aria-pressed=\"false\">注意</button></div></div>\n"
      "<div class=\"idx-row\"><span class=\"idx-h\">日付</span><div class=\"idx-btns dchips\" role=\"group\" "
      "aria-label=\"日付で絞り込み\"><button type=\"button\" class=\"dchip all\" data-day=\"\" "
      "aria-pressed=\"true\">すべての日</button>";
  for (const DayChip& c : chips) out += chip_html(c);
  out += "</div></div>\n<p class=\"idx-status\" role=\"status\"></p>\n</nav>\n";
  return out;
}

// The nav itself has no display rule on purpose of the hidden attribute: a display value set on
// .day-index would override it and show dead buttons where scripts are off.
const std::string_view DAY_INDEX_CSS = R"CSS(
.day-index{background:#fff;border-radius:16px;padding:10px 14px;margin:0 0 14px;box-shadow:0 2px 8px rgba(0,0,0,.05)}
.idx-row{display:flex;align-items:flex-start;gap:8px;margin:4px 0}
.idx-h{flex:none;width:3.2em;font-size:12px;color:#78909c;padding-top:6px}
.idx-btns{display:flex;flex-wrap:wrap;gap:6px;min-width:0;flex:1}
.dchips{padding:2px}
.day-index button{font:inherit;font-size:13px;color:#37474f;background:#f5f7f8;border:1px solid #cfd8dc;border-radius:999px;padding:3px 10px;cursor:pointer;display:inline-flex;align-items:center;gap:5px;white-space:nowrap}
.day-index button:hover{background:#e0f7fa}
.day-index button[aria-pressed="true"]{background:#00695c;border-color:#00695c;color:#fff}
.day-index button:focus-visible{outline:3px solid #ffb300;outline-offset:1px}
.dc-lv,.lvb:not(.all)::before{content:"";flex:none;width:10px;height:10px;border-radius:50%;background:#cfd8dc}
.dchip.err .dc-lv,.lvb.err::before{background:#e53935}
.dchip.warn .dc-lv,.lvb.warn::before{background:#fb8c00}
.dchip.note .dc-lv,.lvb.note::before{background:#8e24aa}
.dchip.all .dc-lv{display:none}
.dc-n{font-size:12px;opacity:.85}
.dchip.today{border:2px solid #26c6da;font-weight:bold}
.dc-today{font-size:11px;background:#26c6da;color:#fff;border-radius:999px;padding:0 6px}
.idx-status{margin:6px 0 0;font-size:12px;color:#78909c}
)CSS";

// Day and level narrow the cards together, and pressing a chosen button again clears that filter.
// Handled and gone cards are unhidden on each pass, because a card may have been filtered out
// before it moved to its folded list and would otherwise stay invisible there. The index is
// revealed only at the end, once the buttons work.
const std::string_view DAY_INDEX_SCRIPT = R"JS(
(function () {
  var nav = document.getElementById('day-index');
  if (!nav) return;
  // The open cards only, looked up afresh each time: a card marked 確認済み
  // on the page moves into its folded list, and the folded lists (handled,
  // gone) are counted in no chip.
  function openCards() { return document.querySelectorAll('.card:not(.handled):not(.gone)'); }
  var status = nav.querySelector('.idx-status');
  var day = '', lv = '';
  function press(attr, value) {
    nav.querySelectorAll('[' + attr + ']').forEach(function (b) {
      b.setAttribute('aria-pressed', String(b.getAttribute(attr) === value));
    });
  }
  function apply() {
    var n = 0;
    document.querySelectorAll('.card.handled, .card.gone').forEach(function (c) { c.hidden = false; });
    openCards().forEach(function (c) {
      var show = (!day || c.getAttribute('data-day') === day) && (!lv || c.classList.contains(lv));
      c.hidden = !show;
      if (show) n++;
    });
    press('data-day', day);
    press('data-lv', lv);
    status.textContent = n ? n + '件を表示中' + (day || lv ? '（もう一度押すと元に戻ります）' : '') : 'この条件の指摘はありません';
  }
  nav.addEventListener('click', function (e) {
    var b = e.target.closest('button');
    if (!b) return;
    if (b.hasAttribute('data-day')) {
      var d = b.getAttribute('data-day');
      day = d === day ? '' : d;
    } else {
      var l = b.getAttribute('data-lv');
      lv = l === lv ? '' : l;
    }
    apply();
  });
  // Every card shows at first, as the chips say (すべて, すべての日).
  nav.hidden = false;
  status.textContent = openCards().length + '件を表示中';
})();
)JS";

}  // namespace sorune
