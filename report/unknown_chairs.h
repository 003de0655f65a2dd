// Bookings on chairs the clinic's settings do not know: neither a treatment
// chair nor a counseling room. The checks count them as special slots,
// outside the vacancy dashboard, so a list whose chair names differ from
// the settings' (an import configuration without a chair map) would show a
// 0 % dashboard without a word; the notice on top of its page says why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "settings/sorune_settings.h"

namespace sorune {

// One chair value of the list that the settings do not know.
struct UnknownChair {
  std::string chair;  // as the list gives it; "" for an empty chair field
  std::size_t bookings = 0;
};

// The unknown chair values of a list and what they hold.
struct UnknownChairs {
  std::vector<UnknownChair> chairs;  // most bookings first, then by value
  std::size_t unknown = 0;           // bookings on them
  std::size_t total = 0;             // bookings of the list
};

// A notice is due when more bookings than this are on unknown chairs...
inline constexpr std::size_t kUnknownChairsFew = 3;
// ...and they are more than this share of the list, in percent; or when
// every booking is on one (a short list included).
inline constexpr std::size_t kUnknownChairsPercent = 5;
// The notice lists this many chair values by name, the rest as a sum.
inline constexpr std::size_t kUnknownChairsListed = 10;

// The chair values of `recs` that are none of `settings`' treatment chairs
// and counseling rooms, compared exactly as the checks compare them.
UnknownChairs unknown_chairs(const std::vector<AppointmentRecord>& recs, const Settings& settings);

// Whether the unknown chairs are more than a few (see the constants above):
// a clinic's odd special slot stays quiet, chair names that miss the
// settings do not.
bool notice_due(const UnknownChairs& found);

// `html` with the notice on top when notice_due, else unchanged: the
// unknown values with their bookings, what the checks made of them, and
// links to the settings screen and the import screen, as `settings_href`
// and `import_href` reach them from the page (data_page_href).
std::string with_unknown_chairs_notice(std::string_view html, const UnknownChairs& found,
                                       std::string_view settings_href, std::string_view import_href);

}  // namespace sorune
