// The notations records and schedules use (Reiwa dates, clock times,
// minutes since midnight, staff names) and the small conversions on them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/record.h"

namespace sorune {

// Staff alias map: shift-schedule name -> names used in appointments.
using StaffAlias = std::map<std::string, std::vector<std::string>>;

struct YearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const YearMonthDay&) const = default;
};

// "H:MM" / "HH:MM" -> minutes since midnight (no range check: 25:00 -> 1500).
// Anything else, the empty text included, throws ValueError.
int to_min(std::string_view time);

// The clock notation's writer, named in its namespace since "fmt" alone
// says nothing outside this header.
namespace notation {

// Minutes since midnight -> "HH:MM" (hours may pass 24).
std::string fmt(int minutes);

}  // namespace notation

// Whether the two appointments' times overlap; touching ones do not.
bool overlaps(const AppointmentRecord& a, const AppointmentRecord& b);

// The first "令和N.M.D" anywhere in the text as a Gregorian date (no check
// that it exists), or absent.
std::optional<YearMonthDay> reiwa_to_md(std::string_view text);

// "YYYY-MM" and "YYYY-MM-DD" of a date: the keys of shift schedules.
std::string year_month_text(const YearMonthDay& d);
std::string iso_date_text(const YearMonthDay& d);

// NFKC, then without spaces and full stops: the form names are compared in.
std::string norm(std::string_view text);

// Person names of a staff field, split at white space, 、 , ／ / and ・.
std::vector<std::string> split_staff(std::string_view text);

// The first shift entry whose name (or, when the alias map lists it, one of
// its aliases) contains or is contained in the staff text, after norm().
const ShiftEntry* match_staff(std::string_view app_staff, const ShiftList& shift_list,
                              const StaffAlias* alias);

// Any date notation (2026-07-17, R8.7.17, 令和8年7月17日 ...) -> 令和N.MM.DD,
// or the trimmed input when it holds no readable date.
std::string _to_reiwa(std::string_view text);

// Any time notation (9:0, 9時00分, 12:30:00) -> HH:MM, or the trimmed input.
std::string _norm_time(std::string_view text);

// "9:00-9:30" -> ("09:00", "09:30"); without a range separator the whole
// text as start and "" as end.
std::pair<std::string, std::string> _split_range(std::string_view text);

}  // namespace sorune
