/*
 * Removes old pages and filed exports, taking a file's age from the stamp in its name or, for the
 * reminder and the held-file notice, from its last write. The watcher's entry and the setup's each
 * gather a period, a state and a way to save, and hand them to tidy_if_due, which claims the day
 * in the state before anything is deleted. From there tidy_old_files runs the folders listed by
 * sweeps(), which all add to one TidyReport. That report becomes the log line, and its undeletable
 * paths go back into the state, where the next pass reads them as `known`.
 */
#include "watcher/retention.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "platform/file_move.h"
#include "settings/retention_period.h"
#include "settings/sorune_settings.h"
#include "watcher/filing.h"
#include "watcher/filing_place.h"
#include "watcher/held_notice.h"
#include "watcher/local_time.h"
#include "watcher/reminder_page.h"
#include "watcher/watch_log.h"
#include "watcher/watch_state.h"
#include "watcher/watcher.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

using std::chrono::year_month_day;

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Checks nothing itself: stamp_day has tested the characters with digits() first. The longest part
// passed is the four-digit year, so the int cannot overflow.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// The day of a time stamp "YYYYMMDD_HHMMSS" at the head of `s`, when the
// date and the time exist.
std::optional<year_month_day> stamp_day(std::string_view s) {
  // The length is tested first so that the indexing stays inside `s`; what follows the 15th
  // character is left to the callers. "20260706_093015" passes and gives 2026-07-06.
  if (s.size() < 15 || !digits(s.substr(0, 8)) || s[8] != '_' || !digits(s.substr(9, 6))) return std::nullopt;
  using namespace std::chrono;
  const year_month_day d{year{number(s.substr(0, 4))}, month{static_cast<unsigned>(number(s.substr(4, 2)))},
                         day{static_cast<unsigned>(number(s.substr(6, 2)))}};
  // Digits alone do not make a date: "20260230_093015" has the right shape, but ok() turns down 30
  // February. An hour of 24 or a second of 60 is turned down too.
  if (!d.ok() || number(s.substr(9, 2)) > 23 || number(s.substr(11, 2)) > 59 || number(s.substr(13, 2)) > 59) {
    return std::nullopt;
  }
  return d;
}

// The local day a file was last written; absent when it cannot be read.
std::optional<year_month_day> written_day(const fs::path& path) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(t);
  return local_day_hour(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys)).date;
}

// One folder and how its files are known as sorune's own: their kind and
// day, absent for a name that is not of sorune's patterns.
struct Sweep {
  std::string folder;
  std::function<std::optional<std::pair<OldKind, year_month_day>>(const std::string& name, const fs::path& path)> day_of;
};

std::vector<Sweep> sweeps(const WatchPlaces& p) {
  std::vector<Sweep> out;
  out.push_back({p.BASE, [](const std::string& name, const fs::path& path)
                             -> std::optional<std::pair<OldKind, year_month_day>> {
                   if (auto d = page_day(name, "ミオラ結果_")) return std::pair{OldKind::result_page, *d};
                   if (auto d = page_day(name, "読み取れませんでした_")) return std::pair{OldKind::unreadable_page, *d};
                   // These names carry no stamp, so the last write gives their day. When that time
                   // cannot be read, the page gets no day and is left alone.
                   if (name == REMINDER_PAGE || name == HELD_NOTICE_PAGE) {
                     if (auto d = written_day(path)) return std::pair{OldKind::notice, *d};
                   }
                   return std::nullopt;
                 }});
  // 済み and エラー wherever they have been (the place follows the clinic's
  // setting), each folder once.
  const std::string in_data = files::join(p.BASE, FILED_IN_DATA);
  const std::pair<std::string, OldKind> filed[] = {
      {p.DONE_DIR, OldKind::done}, {p.ERROR_DIR, OldKind::error},
      {files::join(p.INBOX, "済み"), OldKind::done}, {files::join(p.INBOX, "エラー"), OldKind::error},
      {files::join(in_data, "済み"), OldKind::done}, {files::join(in_data, "エラー"), OldKind::error}};
  for (const auto& entry : filed) {
    const std::string& folder = entry.first;
    const OldKind kind = entry.second;
    bool seen = false;
    // Compared as path text. DONE_DIR or ERROR_DIR may equal a later row, and a folder swept twice
    // would list and count its undeletable files twice.
    for (const Sweep& s : out) seen = seen || s.folder == folder;
    if (seen) continue;
    // `kind` is captured by value because the function is called after this loop has ended.
    out.push_back({folder, [kind](const std::string& name, const fs::path&)
                               -> std::optional<std::pair<OldKind, year_month_day>> {
                     if (auto d = filed_day(name)) return std::pair{kind, *d};
                     return std::nullopt;
                   }});
  }
  return out;
}

// Sweeps one folder into `r`.
void sweep(const Sweep& s, year_month_day today, int keep_days, const std::set<std::string>& known, TidyReport& r) {
  std::error_code ec;
  // A missing folder sets `ec` at once, so the body never runs. An error while stepping ends this
  // folder's sweep and keeps what was tallied so far.
  for (fs::directory_iterator it(files::to_path(s.folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = files::from_path(it->path().filename());
    std::error_code kind_ec;
    // Regular files only, as they are: a link is never followed, nor
    // deleted (it may lead anywhere), nor a folder entered.
    if (!fs::is_regular_file(it->symlink_status(kind_ec)) || kind_ec) continue;
    const auto own = s.day_of(name, it->path());
    if (!own) continue;
    const auto [kind, day] = *own;
    if (is_kept(day, today, keep_days)) {
      if (!r.oldest_kept || std::chrono::sys_days(day) < std::chrono::sys_days(*r.oldest_kept)) r.oldest_kept = day;
      continue;
    }
    const std::string path = files::from_path(it->path());
    std::error_code rm_ec;
    // False means either an error or that nothing was there to remove; `rm_ec` tells the two apart
    // below.
    if (fs::remove(it->path(), rm_ec)) {
      ++r.deleted[static_cast<std::size_t>(kind)];
      continue;
    }
    if (!rm_ec) continue;  // gone meanwhile: another process tidied it
    r.undeletable.push_back(path);
    if (!r.oldest_kept || std::chrono::sys_days(day) < std::chrono::sys_days(*r.oldest_kept)) r.oldest_kept = day;
    // A known path is already in `undeletable`, so the state goes on remembering it, but it is not
    // logged again. With two stuck files, one of them known, `undeletable` holds 2 and
    // newly_undeletable is 1.
    if (known.count(path)) continue;
    if (r.newly_undeletable++ == 0) r.first_failure = rm_ec;
  }
}

std::string counts_text(const TidyReport& r) {
  // Indexed like `deleted`, so the order must follow OldKind. Kinds with a count of zero are
  // written too.
  static constexpr std::string_view kNames[OLD_KINDS] = {"結果ページ", "読み取れなかったページ", "お知らせ", "済み",
                                                         "エラー"};
  std::string out;
  for (std::size_t i = 0; i < OLD_KINDS; ++i) {
    if (i) out += "、";
    out += std::string(kNames[i]) + " " + std::to_string(r.deleted[i]) + "件";
  }
  return out;
}

}  // namespace

std::optional<year_month_day> page_day(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.size() < 5 || rest.substr(rest.size() - 5) != ".html") return std::nullopt;
  rest.remove_suffix(5);
  // Only the first 15 characters are judged here, the tail below: "20260706_093015_2" is accepted,
  // but a bare "_" at the end is not, since digits() refuses an empty text.
  const std::optional<year_month_day> day = stamp_day(rest);
  if (!day) return std::nullopt;
  // The stamp alone, or with "_{n}" of a second page in the same second.
  if (rest.size() == 15 || (rest[15] == '_' && digits(rest.substr(16)))) return day;
  return std::nullopt;
}

std::optional<year_month_day> filed_day(std::string_view name) {
  // 17 is the stamp's 15 characters, the underscore and at least one character of the export's own
  // name.
  if (name.size() < 17 || name[15] != '_') return std::nullopt;
  return stamp_day(name);
}

TidyReport tidy_old_files(const WatchPlaces& p, year_month_day today, int keep_days, const std::set<std::string>& known) {
  TidyReport r;
  if (keep_days <= 0) return r;
  for (const Sweep& s : sweeps(p)) {
    // Each folder has its own try, so one that fails does not keep the later ones from being
    // swept.
    try {
      sweep(s, today, keep_days, known, r);
    } catch (...) {
      // Out of memory on a huge folder: the next day tries again.
    }
  }
  return r;
}

// Dereferences first_kept_day untested, so the period must be one that gives a day. tidy_if_due
// returns early at 0, and a negative period leaves an empty report, which is not logged.
std::string tidy_line(const TidyReport& r, year_month_day today, int keep_days) {
  std::string line = "古いファイルを片付けました（保存期間 " + std::to_string(keep_days) + "日: " +
                     iso_date(*first_kept_day(today, keep_days)) + " より前のもの）: " + counts_text(r) + "。" +
                     (r.oldest_kept ? "残っているいちばん古いもの: " + iso_date(*r.oldest_kept)
                                    : std::string("残っているものはありません"));
  // The count covers all new failures, the cause in brackets only the first.
  if (r.newly_undeletable > 0) {
    line += "。消せなかったもの " + std::to_string(r.newly_undeletable) + "件（" +
            failure_text({platform::trouble_of(r.first_failure), r.first_failure}) + "）。そのまま残し、次からは記録しません";
  }
  return line;
}

void tidy_if_due(const WatchPlaces& p, year_month_day today, std::optional<int> keep_days, const Json& state,
                 const std::function<void(const StateChange&)>& save) {
  const std::string day = iso_date(today);
  auto tidied = state.find(std::string(TIDIED_KEY));
  // Only the very same day stops the pass: a missing key, a value that is not a string or another
  // day, even a later one after the clock was set back, lets it run.
  if (tidied != state.end() && tidied->is_string() && tidied->get<std::string>() == day) return;
  // Copied out before the first save, so nothing below depends on whether `save` changes what
  // `state` refers to.
  std::set<std::string> known;
  auto listed = state.find(std::string(UNDELETABLE_KEY));
  if (listed != state.end() && listed->is_array()) {
    for (const Json& v : *listed) {
      if (v.is_string()) known.insert(v.get<std::string>());
    }
  }
  // Claimed first: whatever fails below is not met again today.
  save(StateChange().set(std::string(TIDIED_KEY), day));
  if (!keep_days) {
    log("医院設定.json を使えないため、今日は古いファイルを片付けません（直した設定の保存期間で、次の日から片付けます）");
    return;
  }
  if (*keep_days == 0) {
    log("古いファイルの片付け: 保存期間（keep_days）が 0 のため、何も消さずに残します");
    return;
  }
  const TidyReport r = tidy_old_files(p, today, *keep_days, known);
  // Folders that hold nothing of sorune's own yet (a first setup) have
  // nothing to say.
  bool any = r.oldest_kept.has_value() || !r.undeletable.empty();
  for (std::size_t n : r.deleted) any = any || n > 0;
  // Logged before the paths are remembered: if the log cannot be written, the new ones stay
  // unremembered and are reported by a later pass.
  if (any) log(tidy_line(r, today, *keep_days));
  // What stayed is remembered, and what is gone forgotten.
  Json stayed = Json::array();
  for (const std::string& path : r.undeletable) stayed.push_back(path);
  // An empty list is saved only to clear an earlier one.
  if (!stayed.empty() || !known.empty()) save(StateChange().set(std::string(UNDELETABLE_KEY), stayed));
}

// Called from run_pass after the files are taken. A failure rising from here ends that pass before
// maybe_remind; once the day is claimed, the next pass does not meet it again.
void tidy_once_a_day(Watcher& w, TimePoint now) {
  const std::optional<int> keep = w.settings_are_the_clinics() ? std::optional<int>(w.settings().keep_days) : std::nullopt;
  tidy_if_due(w.places(), local_day_hour(now).date, keep, w.state(),
              [&w](const StateChange& change) { w.change_state(change); });
}

// Works without a Watcher, so it loads the settings and the state itself. Settings that cannot be
// read give no period, and nothing is deleted.
void tidy_at_setup() {
  const settings::Reading reading = settings::read();
  const std::optional<int> keep = reading.settings ? std::optional<int>(reading.settings->keep_days) : std::nullopt;
  const Json state = load_state();
  tidy_if_due(places(), local_day_hour(std::chrono::system_clock::now()).date, keep, state,
              [&state](const StateChange& change) { update_state(change, state); });
}

}  // namespace sorune
