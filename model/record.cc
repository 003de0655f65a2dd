/*
 * Resolves Japanese field names to record fields. Both by-name operators go through field_of and
 * then index by Field.
 */
#include "model/record.h"

#include "common/error.h"

namespace sorune {

std::optional<Field> field_of(std::string_view name) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    // The cast holds only while OUT_FIELDS and Field keep the same order.
    if (OUT_FIELDS[i] == name) return static_cast<Field>(i);
  }
  return std::nullopt;
}

std::string& AppointmentRecord::operator[](std::string_view name) {
  auto f = field_of(name);
  if (!f) throw ValueError("予約の項目名が正しくありません: " + std::string(name));
  return (*this)[*f];
}

const std::string& AppointmentRecord::operator[](std::string_view name) const {
  auto f = field_of(name);
  if (!f) throw ValueError("予約の項目名が正しくありません: " + std::string(name));
  return (*this)[*f];
}

}  // namespace sorune
