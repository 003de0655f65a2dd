// How serious a finding is: one of the engine's three levels, or a level
// text a clinic gives one of its optional checks in the settings.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace sorune {

class Severity {
 public:
  enum class Kind { kError, kWarning, kNote, kCustom };

  // エラー: must be corrected.
  static Severity error();
  // 警告: to be confirmed.
  static Severity warning();
  // 注意: for reference.
  static Severity note();
  // The level a setting names, compared as exact text: エラー, 警告 and 注意
  // are the three levels above; any other text (the empty one included) is a
  // clinic-defined level that keeps it.
  static Severity from_text(std::string_view text);

  Kind kind() const { return kind_; }
  // The level as the reports show it: エラー, 警告, 注意 or the clinic's text.
  const std::string& text() const { return text_; }

  bool operator==(const Severity&) const = default;

 private:
  Severity(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

// The one order of findings in both reports: エラー 0, 警告 1, 注意 2, and 3
// for every clinic-defined level, so those come after the three.
int level_rank(const Severity& level);

// The level's text, for test failure output and logs.
std::ostream& operator<<(std::ostream& os, const Severity& level);

}  // namespace sorune
