/*
 * Counts the bookings whose chair is in neither chair list of the settings, and puts a notice on
 * the page when there are enough of them. unknown_chairs makes the tally, notice_due judges it,
 * and with_unknown_chairs_notice asks notice_due itself, so a caller can hand over any tally. The
 * notice relies on the tally's order, most bookings first, when it cuts the list short.
 */
#include "report/unknown_chairs.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "common/safe_text.h"
#include "report/error_page.h"
#include "report/page_notice.h"

namespace sorune {

UnknownChairs unknown_chairs(const std::vector<AppointmentRecord>& recs, const Settings& settings) {
  std::unordered_set<std::string> known(settings.treatment_chairs.begin(), settings.treatment_chairs.end());
  known.insert(settings.counseling_rooms.begin(), settings.counseling_rooms.end());
  std::map<std::string, std::size_t> counts;
  UnknownChairs found;
  found.total = recs.size();
  for (const AppointmentRecord& r : recs) {
    // The texts must be equal byte for byte: a chair name with one extra space counts as unknown
    // and gets its own entry.
    if (known.count(r.chair())) continue;
    ++counts[r.chair()];
    ++found.unknown;
  }
  for (const auto& [chair, bookings] : counts) found.chairs.push_back({chair, bookings});
  // The map gave them by value; the stable sort keeps that among equals.
  std::stable_sort(found.chairs.begin(), found.chairs.end(),
                   [](const UnknownChair& a, const UnknownChair& b) { return a.bookings > b.bookings; });
  return found;
}

bool notice_due(const UnknownChairs& found) {
  // This must come before the next test: an empty list has 0 unknown of 0 and would otherwise
  // count as all unknown.
  if (found.unknown == 0) return false;
  if (found.unknown == found.total) return true;
  // Multiplying instead of dividing avoids rounding. With 4 unknown bookings, a list of 79 is due
  // (400 > 395) and a list of 80 is not (400 > 400 fails). With 3 unknown of 10 the first test
  // already fails, while 3 of 3 was caught above.
  return found.unknown > kUnknownChairsFew && found.unknown * 100 > found.total * kUnknownChairsPercent;
}

namespace {

std::string chair_line(const UnknownChair& c) {
  const std::string name = c.chair.empty() ? "（チェアが空欄）" : "「" + safe_text::quote(c.chair) + "」";
  return "・" + name + " " + std::to_string(c.bookings) + " 件\n";
}

}  // namespace

std::string with_unknown_chairs_notice(std::string_view html, const UnknownChairs& found,
                                       std::string_view settings_href, std::string_view import_href) {
  if (!notice_due(found)) return std::string(html);
  std::string text = "次のチェアは、医院設定のチェア（治療チェア・カウンセリング室）のどれでもありません。\n";
  std::size_t listed = 0;
  std::size_t rest = 0;
  // As the chairs come with most bookings first, the ones left to the sum are those with the
  // fewest. Of 12 values, 10 get a line and the last two become one line, with their number of
  // kinds and their bookings added up.
  for (const UnknownChair& c : found.chairs) {
    if (listed < kUnknownChairsListed) {
      text += chair_line(c);
      ++listed;
    } else {
      rest += c.bookings;
    }
  }
  if (found.chairs.size() > listed) {
    text += "・ほか " + std::to_string(found.chairs.size() - listed) + " 種類 " + std::to_string(rest) + " 件\n";
  }
  text += "これらの予約は「特殊枠」として数えるだけで、空き状況（予約率・空き時間）には入っていません。\n";
  text += "予約システムのチェア名が設定と違うときは、取り込み設定画面でチェア名の対応を、"
          "医院のチェアが変わったときは、設定画面でチェアを直してください。";
  const std::string title = "医院設定にないチェアの予約が " + std::to_string(found.unknown) + " 件あります（全 " +
                            std::to_string(found.total) + " 件中）";
  return with_notice(html, title, text,
                     std::vector<NoticeLink>{
                         {std::string(import_href), "取り込み設定画面を開く（" + std::string(IMPORT_SCREEN_PAGE) + "）"},
                         {std::string(settings_href), "設定画面を開く（" + std::string(SETTINGS_SCREEN) + "）"}});
}

}  // namespace sorune
