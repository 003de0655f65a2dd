/*
 * Builds, orders, saves and reloads the list of check results. A check's outcome becomes an entry
 * without page or stamp; once the caller has filled those, add_result puts it in its place, a
 * search that works only on a list already newest first. results_json and results_from_json must
 * agree on the key names and on which fields may be absent. Reading judges each item alone, so one
 * bad entry costs only itself.
 */
#include "report/results_index.h"

#include <algorithm>
#include <set>

#include "common/safe_text.h"

namespace sorune {

namespace {

// The data file's layout, named once for writing and reading.
constexpr const char* kResults = "results";

// YYYYMMDD_HHMMSS in ASCII digits.
bool is_stamp(const std::string& s) {
  // Fifteen is 8 digits, the underscore at index 8 and 6 digits. Only the form is tested, not the
  // calendar: 20261399_000000 passes.
  if (s.size() != 15) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 ? s[i] != '_' : (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

// A page name the list may link to and look for: a plain file name in the
// data folder, never a path that leaves it.
bool is_page_name(const std::string& name) {
  const std::string_view ext = ".html";
  // The strict > demands something before the ending, so a bare .html fails. The colon keeps out
  // drive prefixes, and two dots in a row are refused anywhere, even in a..b.html.
  return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
         name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos &&
         safe_text::is_valid_utf8(name);
}

std::string text_of(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<std::size_t> count_of(const Json& o, const char* key) {
  auto it = o.find(key);
  // A negative, fractional or textual count is treated like a missing one.
  if (it == o.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::size_t>();
}

std::optional<ResultEntry> entry_from(const Json& o) {
  if (!o.is_object()) return std::nullopt;
  ResultEntry e;
  e.page = text_of(o, "page");
  e.stamp = text_of(o, "stamp");
  // Page and stamp are the only required fields; text_of turns a missing or non-text one into an
  // empty string, which fails here.
  if (!is_page_name(e.page) || !is_stamp(e.stamp)) return std::nullopt;
  e.source = safe_text::quote(text_of(o, "source"), 0);
  auto unreadable = o.find("unreadable");
  e.unreadable = unreadable != o.end() && unreadable->is_boolean() && unreadable->get<bool>();
  e.first_day = safe_text::quote(text_of(o, "first_day"), 0);
  e.last_day = safe_text::quote(text_of(o, "last_day"), 0);
  e.records = count_of(o, "records").value_or(0);
  e.findings = count_of(o, "findings").value_or(0);
  e.errors = count_of(o, "errors").value_or(0);
  // Kept optional, unlike the counts above, since absent means unknown and not zero.
  e.new_count = count_of(o, "new_count");
  e.handled_count = count_of(o, "handled_count");
  return e;
}

}  // namespace

ResultEntry checked_entry(std::string_view source, const std::vector<AppointmentRecord>& recs,
                          const std::vector<Issue>& issues) {
  ResultEntry e;
  e.source = safe_text::quote(source, 0);
  // The same period as the result page's: the records' 予約日 texts in text order.
  std::set<std::string> days;
  // The set sorts and drops repeats, so its first and last elements are the ends of the period.
  for (const AppointmentRecord& r : recs) days.insert(r.date());
  if (!days.empty()) {
    e.first_day = safe_text::quote(*days.begin(), 0);
    e.last_day = safe_text::quote(*days.rbegin(), 0);
  }
  e.records = recs.size();
  e.findings = issues.size();
  e.errors = static_cast<std::size_t>(std::count_if(
      issues.begin(), issues.end(), [](const Issue& i) { return i.level.kind() == Severity::Kind::kError; }));
  return e;
}

ResultEntry unreadable_entry(std::string_view source) {
  ResultEntry e;
  e.source = safe_text::quote(source, 0);
  e.unreadable = true;
  return e;
}

void add_result(std::vector<ResultEntry>& entries, ResultEntry entry, std::size_t kept) {
  // Removing the old entry first keeps a page from being listed twice and lets the new one take
  // the place its own stamp gives.
  std::erase_if(entries, [&](const ResultEntry& e) { return e.page == entry.page; });
  // Fixed-width stamps compare as text in time order. With entries ending in 12, 10 and 08, a new
  // 10 stops at the old 10 and goes before it; if every entry is newer, it goes to the end.
  auto at = std::find_if(entries.begin(), entries.end(), [&](const ResultEntry& e) { return e.stamp <= entry.stamp; });
  entries.insert(at, std::move(entry));
  // Cuts from the old end, so an entry older than `kept` others is itself dropped.
  if (entries.size() > kept) entries.resize(kept);
}

void drop_gone(std::vector<ResultEntry>& entries, const std::function<bool(const std::string& page)>& exists) {
  std::erase_if(entries, [&](const ResultEntry& e) { return !exists(e.page); });
}

Json results_json(const std::vector<ResultEntry>& entries) {
  Json list = Json::array();
  for (const ResultEntry& e : entries) {
    Json o = Json::object();
    o["page"] = e.page;
    o["stamp"] = e.stamp;
    o["source"] = e.source;
    if (e.unreadable) o["unreadable"] = true;
    o["first_day"] = e.first_day;
    o["last_day"] = e.last_day;
    o["records"] = e.records;
    o["findings"] = e.findings;
    o["errors"] = e.errors;
    // A known zero is written too, so it reads back as zero and not as absent.
    if (e.new_count) o["new_count"] = *e.new_count;
    if (e.handled_count) o["handled_count"] = *e.handled_count;
    list.push_back(std::move(o));
  }
  Json doc = Json::object();
  doc[kResults] = std::move(list);
  return doc;
}

std::vector<ResultEntry> results_from_json(const Json& doc) {
  std::vector<ResultEntry> out;
  if (!doc.is_object()) return out;
  auto list = doc.find(kResults);
  if (list == doc.end() || !list->is_array()) return out;
  for (const Json& item : *list) {
    if (std::optional<ResultEntry> e = entry_from(item)) out.push_back(std::move(*e));
  }
  // Newest first whatever the file's order; entries of one second keep theirs.
  std::stable_sort(out.begin(), out.end(), [](const ResultEntry& a, const ResultEntry& b) { return a.stamp > b.stamp; });
  return out;
}

}  // namespace sorune
