/*
 * Builds the whole report as a list of lines first and joins them only at the end, so each section
 * can simply append. The records supply the period and the booking count, the issues supply both
 * the totals and the detail lines, and the info blocks are copied in as they come. Nothing passed
 * in is changed.
 */
#include "check/text_report.h"

#include <algorithm>
#include <set>

namespace sorune::check {

std::string report(const std::vector<AppointmentRecord>& recs, const std::vector<Issue>& issues,
                   const std::vector<InfoBlock>& infos, const ShiftSchedule* shift) {
  // The set drops repeated dates and keeps them in text order, so its first and last elements give
  // the period; a single date prints without a range.
  std::set<std::string> days;
  for (const auto& r : recs) days.insert(r.date());

  std::vector<std::string> lines;
  const std::string rule(60, '=');
  lines.push_back(rule);
  lines.push_back("ミオラ結果");
  std::string period = "対象: " + (days.empty() ? std::string("—") : *days.begin());
  if (days.size() > 1) period += " ～ " + *days.rbegin();
  period += "\u3000予約件数: " + std::to_string(recs.size()) + "件";
  // A null schedule and an empty one read the same here; null is tested first.
  period += (shift && !shift->empty()) ? "\u3000シフト表: あり" : "\u3000シフト表: なし";
  lines.push_back(period);
  lines.push_back(rule);

  // Every level but エラー, those a clinic defines included, counts as 警告・注意.
  std::size_t errors = std::count_if(issues.begin(), issues.end(),
                                     [](const Issue& i) { return i.level.kind() == Severity::Kind::kError; });
  lines.push_back("");
  // With five issues of which two are errors, this prints 2 and 3.
  lines.push_back("【問題点】エラー " + std::to_string(errors) + "件 / 警告・注意 " +
                  std::to_string(issues.size() - errors) + "件");
  lines.push_back("");
  if (issues.empty()) lines.push_back("  問題は見つかりませんでした。");
  for (const Issue* i : sorted_by_level(issues)) {
    lines.push_back("  [" + i->level.text() + "][" + std::string(category_name(i->category)) + "] " + i->message);
  }
  for (const InfoBlock& b : infos) {
    lines.push_back("");
    lines.push_back("【" + b.title + "】");
    lines.insert(lines.end(), b.lines.begin(), b.lines.end());
  }

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace sorune::check
