// The morning reminder's page: which period to export and check today, and
// how to get the list to sorune.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace sorune {

// The page's file name in the data folder; each day's page replaces the last.
inline constexpr std::string_view REMINDER_PAGE = "ミオラお知らせ.html";

// "2026/07/06（月）": year, two-digit month and day, the weekday in
// full-width brackets.
std::string fmt_date(std::chrono::year_month_day d);

// The complete HTML document of the reminder for the period from `today` to
// `end`. Asks the direct-reading component whether it is ready: two steps
// when it is, else the three export steps. Nothing is escaped: every value
// is a fixed text or a formatted date.
std::string reminder_html(std::chrono::year_month_day today, std::string_view scope, std::chrono::year_month_day end,
                          std::string_view subtitle);

}  // namespace sorune
