/*
 * Writes records as JSON objects keyed by the Japanese field names, in the shape records_from_json
 * reads.
 */
#include "model/record_json.h"

#include <string>

namespace sorune {

Json record_json(const AppointmentRecord& rec) {
  Json obj = Json::object();
  for (std::size_t i = 0; i < kFieldCount; ++i) obj[std::string(OUT_FIELDS[i])] = rec.fields[i];
  // Left out when false, which records_from_json reads back as false.
  if (rec.date_doubtful) obj[std::string(kDateDoubtfulField)] = true;
  return obj;
}

Json records_json(const std::vector<AppointmentRecord>& recs) {
  Json arr = Json::array();
  for (const AppointmentRecord& r : recs) arr.push_back(record_json(r));
  return arr;
}

}  // namespace sorune
