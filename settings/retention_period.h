// How long sorune keeps what it wrote itself (result pages, notices, the
// exports it filed, the history of past checks): the clinic's keep_days
// turned into the first day that is kept. Everything that deletes by age
// asks here, so that every kind of file is kept for the same days.
#pragma once

#include <chrono>
#include <optional>

namespace sorune {

// The first day kept on `today` for `keep_days` (0 to KEEP_DAYS_MAX): what
// belongs to an earlier day is older than keep_days days and may go.
// keep_days 90 on 2026-07-01 keeps 2026-04-02 and later. Absent for 0,
// which keeps everything.
std::optional<std::chrono::year_month_day> first_kept_day(std::chrono::year_month_day today, int keep_days);

// Whether what belongs to `day` is kept on `today` for `keep_days`.
bool is_kept(std::chrono::year_month_day day, std::chrono::year_month_day today, int keep_days);

}  // namespace sorune
