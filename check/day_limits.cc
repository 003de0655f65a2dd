/*
 * Refuses an oversized day by throwing and words the closing line of a capped list; both texts
 * print the limit constants, so they follow a change of either limit.
 */
#include "check/day_limits.h"

#include "common/error.h"
#include "common/safe_text.h"

namespace sorune::check {

void check_day_size(const std::string& date, std::size_t bookings) {
  // The limit itself is allowed: 2000 bookings pass and 2001 throw.
  if (bookings <= MAX_BOOKINGS_PER_DAY) return;
  const std::string day = date.empty() ? "予約日が空欄" : "予約日「" + safe_text::quote(date) + "」";
  throw ReadError(day + "の予約が " + std::to_string(bookings) + " 件あります。1日にチェックできる予約は " +
                  std::to_string(MAX_BOOKINGS_PER_DAY) +
                  " 件までです。どの医院にもない件数なので、日付の列の読み違いか、予約一覧ではないファイルの可能性があります。"
                  "取り込み設定と書き出したファイルを確かめてください。");
}

std::string more_text(std::size_t more) {
  return "ほか " + std::to_string(more) + " 件（この日は重なりが多すぎるため、最初の " +
         std::to_string(MAX_PAIR_FINDINGS_PER_DAY) + " 件だけを載せています）";
}

}  // namespace sorune::check
