// What a finding is about: the fixed categories of the engine's checks, with
// the name both reports print and the pictogram of the result page's cards.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

namespace sorune {

// In the order of CATEGORIES, which is the order in which a day's checks
// raise them.
enum class Category {
  kClosedDayBooking,
  kStaffDoubleBooking,
  kChairSharing,
  kChairBuffer,
  kTreatmentCount,
  kCounselingCount,
  kPatientDoubleBooking,
  kPatientSameDay,
  kStaffOff,
  kStaffOffHours,
  kRequiredStaffAbsent,
  kUnderstaffed,
  kTreatmentMinutes,
  kTreatmentChair,
  kTreatmentStaff,
  kStaffMissing,
  kProcedureMissing,
  kTimeReversed,
  kOutsideHours,
  kCautionPatient,
  kDateDoubtful,
};

struct CategoryRow {
  Category category;
  std::string_view name;   // as printed in both reports
  std::string_view emoji;  // on the result page's card
};

// Every category once, row i holding the category of value i. Three emoji
// end with the variation selector U+FE0F, which belongs to them.
inline constexpr std::array<CategoryRow, 21> CATEGORIES = {{
    {Category::kClosedDayBooking, "休診日に予約", "🚫"},
    {Category::kStaffDoubleBooking, "担当者ダブルブッキング", "🙋"},
    {Category::kChairSharing, "チェア相乗り", "🪑"},
    {Category::kChairBuffer, "予約間のバッファ不足", "🧹"},
    {Category::kTreatmentCount, "治療予約数", "🚨"},
    {Category::kCounselingCount, "カウンセリング数", "🚨"},
    {Category::kPatientDoubleBooking, "患者二重予約", "👥"},
    {Category::kPatientSameDay, "患者同日複数予約", "🗑️"},
    {Category::kStaffOff, "担当が休み", "🏖️"},
    {Category::kStaffOffHours, "担当が勤務時間外", "⏰"},
    {Category::kRequiredStaffAbsent, "必須スタッフ欠勤", "📌"},
    {Category::kUnderstaffed, "人手不足の時間帯", "🆘"},
    {Category::kTreatmentMinutes, "処置時間の不一致", "📏"},
    {Category::kTreatmentChair, "処置とチェアの不一致", "🚧"},
    {Category::kTreatmentStaff, "処置と担当の不一致", "👤"},
    {Category::kStaffMissing, "担当者未設定", "❓"},
    {Category::kProcedureMissing, "処置未設定", "❓"},
    {Category::kTimeReversed, "時間異常", "⏰"},
    {Category::kOutsideHours, "診療時間外", "🌙"},
    {Category::kCautionPatient, "要注意患者", "⚠️"},
    {Category::kDateDoubtful, "日付読み取り不確か", "❗"},
}};

inline constexpr const CategoryRow& category_row(Category c) { return CATEGORIES[static_cast<std::size_t>(c)]; }
inline constexpr std::string_view category_name(Category c) { return category_row(c).name; }
inline constexpr std::string_view category_emoji(Category c) { return category_row(c).emoji; }

// The category's name, for test failure output and logs.
std::ostream& operator<<(std::ostream& os, Category c);

}  // namespace sorune
