// How much of one day the check engine takes on. A real clinic has at most a
// few hundred bookings a day and a handful of overlaps among them; past
// that, a day's work and findings would grow with the square of its
// bookings, so a day is refused or its overlaps are listed only in part.
#pragma once

#include <cstddef>
#include <string>

namespace sorune {

// Bookings one day may hold; a day with more fails the run.
inline constexpr std::size_t MAX_BOOKINGS_PER_DAY = 2000;

// Of each kind of finding that pairs two bookings (担当者ダブルブッキング,
// チェア相乗り, 患者二重予約), and of the first-visit links, a day lists this
// many; the rest are counted in one closing line.
inline constexpr std::size_t MAX_PAIR_FINDINGS_PER_DAY = 100;

namespace check {

// Throws ReadError naming the day and MAX_BOOKINGS_PER_DAY when `bookings`
// is more than that.
void check_day_size(const std::string& date, std::size_t bookings);

// One day's findings of one kind: says which are listed (the first
// MAX_PAIR_FINDINGS_PER_DAY) and counts the rest.
class FindingCap {
 public:
  // Counts a finding; true when it is to be listed.
  bool take() { return take(1) == 1; }
  // Counts `n` findings; returns how many of them are to be listed.
  std::size_t take(std::size_t n) {
    const std::size_t room = full() ? 0 : MAX_PAIR_FINDINGS_PER_DAY - seen_;
    seen_ += n;
    return n < room ? n : room;
  }
  // Whether no further finding is listed.
  bool full() const { return seen_ >= MAX_PAIR_FINDINGS_PER_DAY; }
  // The findings counted but not listed.
  std::size_t more() const { return seen_ > MAX_PAIR_FINDINGS_PER_DAY ? seen_ - MAX_PAIR_FINDINGS_PER_DAY : 0; }

 private:
  std::size_t seen_ = 0;
};

// The closing line of a capped list, after the date or the line's indent:
// "ほか N 件（…最初の 100 件だけを載せています…）".
std::string more_text(std::size_t more);

}  // namespace check

}  // namespace sorune
