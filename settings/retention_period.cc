#include "settings/retention_period.h"

namespace sorune {

std::optional<std::chrono::year_month_day> first_kept_day(std::chrono::year_month_day today, int keep_days) {
  if (keep_days <= 0) return std::nullopt;
  return std::chrono::year_month_day(std::chrono::sys_days(today) - std::chrono::days(keep_days));
}

bool is_kept(std::chrono::year_month_day day, std::chrono::year_month_day today, int keep_days) {
  const std::optional<std::chrono::year_month_day> first = first_kept_day(today, keep_days);
  return !first || std::chrono::sys_days(day) >= std::chrono::sys_days(*first);
}

}  // namespace sorune
