/*
 * Converts written dates, times and staff names into forms that can be compared and calculated
 * with. _to_reiwa, _norm_time and _split_range are lenient and hand unreadable text back trimmed.
 * to_min is strict, so a time they left unread throws once it is calculated with. match_staff
 * compares names in the form norm gives them.
 */
#include "model/notation.h"

#include <cstdio>

#include "common/error.h"
#include "common/text.h"

namespace sorune {

namespace {

long long number_of(const std::string& digits) {
  auto v = text::parse_int(digits);
  return v ? *v : 0;
}

// Two is the least width, not a cut: 7 gives "07", 123 stays "123".
std::string two_digits(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}

}  // namespace

int to_min(std::string_view time) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = time.find(':', start);
    parts.emplace_back(time.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() == 2) {
    auto h = text::parse_int(parts[0]);
    auto m = text::parse_int(parts[1]);
    // The bounds keep the result within int: at most 999999 * 60 + 999999 = 60999939.
    if (h && m && *h > -1000000 && *h < 1000000 && *m > -1000000 && *m < 1000000) {
      return static_cast<int>(*h * 60 + *m);
    }
  }
  throw ValueError("時刻として読めません: '" + std::string(time) + "'");
}

namespace notation {

std::string fmt(int minutes) {
  long long h = minutes / 60;
  long long r = minutes % 60;
  // -30 divides into h 0 and r -30, which become -1 and 30, written "-1:30".
  if (r < 0) {  // floor division, so the minutes are never negative
    r += 60;
    h -= 1;
  }
  return two_digits(h) + ":" + two_digits(r);
}

}  // namespace notation

// 9:00-9:30 and 9:30-10:00 do not overlap, because 570 < 570 fails. An appointment without an end
// time can throw here through to_min.
bool overlaps(const AppointmentRecord& a, const AppointmentRecord& b) {
  return to_min(a.start()) < to_min(b.end()) && to_min(b.start()) < to_min(a.end());
}

std::optional<YearMonthDay> reiwa_to_md(std::string_view text) {
  static const text::Regex re(R"(令和(\d+)\.(\d+)\.(\d+))");
  auto m = re.search(text);
  if (!m) return std::nullopt;
  auto y = text::parse_int(m->str(1));
  auto mo = text::parse_int(m->str(2));
  auto d = text::parse_int(m->str(3));
  // The limits keep 2018 + y within int; 令和8.7.17 gives 2026, 7, 17.
  if (!y || !mo || !d || *y > 100000 || *mo > 100000 || *d > 100000) return std::nullopt;
  return YearMonthDay{static_cast<int>(2018 + *y), static_cast<int>(*mo), static_cast<int>(*d)};
}

std::string year_month_text(const YearMonthDay& d) { return std::to_string(d.year) + "-" + two_digits(d.month); }

std::string iso_date_text(const YearMonthDay& d) { return year_month_text(d) + "-" + two_digits(d.day); }

std::string norm(std::string_view text) {
  std::string n = text::nfkc(text);
  std::string out;
  out.reserve(n.size());
  for (std::size_t i = 0; i < n.size(); ++i) {
    // Single bytes can be compared because no byte of a multi-byte UTF-8 character equals an ASCII
    // space or full stop.
    if (n[i] == ' ' || n[i] == '.') continue;
    if (n.compare(i, 3, "．") == 0) {  // cannot survive NFKC, kept for clarity
      i += 2;
      continue;
    }
    out += n[i];
  }
  return out;
}

std::vector<std::string> split_staff(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  static const text::Regex sep(R"([\s、,／/・]+)");
  for (auto& piece : sep.split(text::trim(text))) {
    if (!piece.empty()) out.push_back(std::move(piece));
  }
  return out;
}

const ShiftEntry* match_staff(std::string_view app_staff, const ShiftList& shift_list, const StaffAlias* alias) {
  std::string a = norm(app_staff);
  // An empty text is found in every name and would match the first entry.
  if (a.empty()) return nullptr;
  for (const ShiftEntry& entry : shift_list) {
    const std::vector<std::string>* names = nullptr;
    if (alias) {
      auto it = alias->find(entry.name);
      // Listed aliases replace the entry's own name, which is then not tried.
      if (it != alias->end()) names = &it->second;
    }
    std::vector<std::string> own;
    if (!names) {
      own.push_back(entry.name);
      names = &own;
    }
    for (const std::string& n : *names) {
      std::string nn = norm(n);
      // Either side may be the shorter one. The first hit wins, so the order of shift_list
      // decides, and the returned pointer is valid only as long as that list's entries.
      if (a.find(nn) != std::string::npos || nn.find(a) != std::string::npos) return &entry;
    }
  }
  return nullptr;
}

std::string _to_reiwa(std::string_view text) {
  static const text::Regex reiwa(R"((?:令和|R|Ｒ)\s*(\d+)\D+(\d+)\D+(\d+))");
  static const text::Regex western(R"((\d{4})\D+(\d{1,2})\D+(\d{1,2}))");
  std::string t = text::trim(text);
  if (auto m = reiwa.search(t)) {
    return "令和" + std::to_string(number_of(m->str(1))) + "." + two_digits(number_of(m->str(2))) + "." +
           two_digits(number_of(m->str(3)));
  }
  if (auto m = western.search(t)) {
    // 2026-07-17 gives 2026 - 2018 = 8, so 令和8.07.17.
    return "令和" + std::to_string(number_of(m->str(1)) - 2018) + "." + two_digits(number_of(m->str(2))) + "." +
           two_digits(number_of(m->str(3)));
  }
  return t;
}

std::string _norm_time(std::string_view text) {
  static const text::Regex re(R"((\d{1,2})\D+(\d{1,2}))");
  std::string t = text::trim(text);
  // Only the first two numbers count, so 12:30:00 gives 12:30; "900" has no break between its
  // digits and comes back unchanged.
  if (auto m = re.search(t)) return two_digits(number_of(m->str(1))) + ":" + two_digits(number_of(m->str(2)));
  return t;
}

std::pair<std::string, std::string> _split_range(std::string_view text) {
  static const text::Regex sep("[~～\\-—−]");
  if (auto m = sep.search(text)) {
    // Splits at the first separator only: "9:00-9:30-10:00" leaves "9:30-10:00", from which
    // _norm_time takes 09:30.
    return {_norm_time(text.substr(0, m->begin())), _norm_time(text.substr(m->end()))};
  }
  return {_norm_time(text), ""};
}

}  // namespace sorune
