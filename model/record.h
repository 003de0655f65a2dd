// The common appointment record every reader yields, and the staff shift
// schedule the shift reader yields; the check engine consumes both.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorune {

// The fourteen fields of a record, in export order.
enum class Field : std::size_t {
  kDate,       // 予約日
  kStart,      // 開始
  kEnd,        // 終了
  kCategory,   // 区分
  kPatientNo,  // 患者No
  kName,       // 氏名
  kSex,        // 性別
  kAge,        // 年齢
  kStaff,      // スタッフ
  kChair,      // チェア
  kProcedure,  // 処置名
  kComplaint,  // 主訴
  kRemarks,    // 特記事項
  kCaution,    // 要注意
};

inline constexpr std::size_t kFieldCount = 14;

// Field names in export order.
inline constexpr std::array<std::string_view, kFieldCount> OUT_FIELDS = {
    "予約日", "開始", "終了", "区分", "患者No", "氏名", "性別",
    "年齢", "スタッフ", "チェア", "処置名", "主訴", "特記事項", "要注意"};

// Name of the optional doubtful-date flag.
inline constexpr std::string_view kDateDoubtfulField = "日付要確認";

// The field of a Japanese field name, or absent for an unknown name.
std::optional<Field> field_of(std::string_view name);

// One appointment: all fourteen fields always present (empty text when the
// source had no value), plus the doubtful-date flag set only by the PDF reader.
struct AppointmentRecord {
  std::array<std::string, kFieldCount> fields;
  bool date_doubtful = false;  // 日付要確認

  std::string& operator[](Field f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](Field f) const { return fields[static_cast<std::size_t>(f)]; }

  // By Japanese field name; an unknown name throws ValueError.
  std::string& operator[](std::string_view name);
  const std::string& operator[](std::string_view name) const;

  const std::string& date() const { return (*this)[Field::kDate]; }
  const std::string& start() const { return (*this)[Field::kStart]; }
  const std::string& end() const { return (*this)[Field::kEnd]; }
  const std::string& patient_no() const { return (*this)[Field::kPatientNo]; }
  const std::string& name() const { return (*this)[Field::kName]; }
  const std::string& staff() const { return (*this)[Field::kStaff]; }
  const std::string& chair() const { return (*this)[Field::kChair]; }
  const std::string& procedure() const { return (*this)[Field::kProcedure]; }
  const std::string& complaint() const { return (*this)[Field::kComplaint]; }
  const std::string& caution() const { return (*this)[Field::kCaution]; }

  bool operator==(const AppointmentRecord&) const = default;
};

// One person on duty on one day.
struct ShiftEntry {
  std::string name;
  std::string role;   // "Dr", "DH", "TC", "RD" or "他" from the shift reader
  std::string start;  // clock time H:MM or HH:MM
  std::string end;

  bool operator==(const ShiftEntry&) const = default;
};

using ShiftList = std::vector<ShiftEntry>;

// Who is on duty on which day, in the month form the shift reader yields
// (`month` YYYY-MM, `days` day-of-month -> entries) or the by-date form
// (`by_date` YYYY-MM-DD -> entries), which callers may give instead.
struct ShiftSchedule {
  std::string month;
  std::map<int, ShiftList> days;
  std::optional<std::map<std::string, ShiftList>> by_date;

  // A schedule with nothing in it counts as no schedule.
  bool empty() const { return month.empty() && days.empty() && !by_date; }
  bool operator==(const ShiftSchedule&) const = default;
};

}  // namespace sorune
