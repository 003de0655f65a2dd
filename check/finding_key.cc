// The identity of a finding across checks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <vector>

#include "check/patrol.h"

namespace sorune {

BookingRef booking_ref(const AppointmentRecord& r) {
  return {r.start(), r.end(), r.chair(), r.staff(), r.patient_no(), r.name()};
}

namespace {

// FNV-1a over 64 bits: stable across builds and platforms, which
// std::hash is not, and the marks file keeps these keys for days.
class Fnv64 {
 public:
  void add(std::string_view field) {
    for (unsigned char c : field) step(c);
    // A separator no UTF-8 text holds, so that ("ab", "c") and ("a", "bc")
    // differ.
    step(0xFF);
  }
  std::string hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
    return buf;
  }

 private:
  void step(unsigned char c) {
    h_ ^= c;
    h_ *= 0x100000001b3ULL;
  }
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::string finding_key(const Issue& issue) {
  Fnv64 h;
  h.add(category_name(issue.category));
  h.add(issue.day);
  if (issue.bookings.empty()) {
    h.add(issue.message);
    return h.hex();
  }
  // The same pair named the other way round is the same finding.
  std::vector<const BookingRef*> sorted;
  for (const BookingRef& b : issue.bookings) sorted.push_back(&b);
  auto fields = [](const BookingRef* b) {
    return std::tie(b->start, b->end, b->chair, b->staff, b->patient_no, b->name);
  };
  std::sort(sorted.begin(), sorted.end(), [&](const BookingRef* a, const BookingRef* b) { return fields(a) < fields(b); });
  for (const BookingRef* b : sorted) {
    for (const std::string* f : {&b->start, &b->end, &b->chair, &b->staff, &b->patient_no, &b->name}) h.add(*f);
  }
  // Only where one is set, so the keys of all other findings stay as they are.
  if (!issue.detail.empty()) h.add(issue.detail);
  return h.hex();
}

}  // namespace sorune
