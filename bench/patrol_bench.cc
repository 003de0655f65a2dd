// The whole check engine, every optional check on, over generated clinic
// days of 100 to 150 bookings with a realistic share of conflicts and a
// shift schedule for every day. Reports the time per record, which should
// stay flat from a thousand to a hundred thousand records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "common/json.h"
#include "bench/bench_random.h"

namespace sorune {
namespace {

using bench::Rng;

std::string clock(int m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", m / 60, m % 60);
  return buf;
}

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

struct Date {
  int y, m, d;
};

int days_in(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

Date next_day(Date d) {
  if (++d.d > days_in(d.y, d.m)) {
    d.d = 1;
    if (++d.m > 12) {
      d.m = 1;
      ++d.y;
    }
  }
  return d;
}

// Procedures by the kind of chair they are normally booked on.
const std::vector<std::string> kDhProcedures = {"SC", "PMTC", "P重防", "TBI", "定期検診", "SRP", "ホワイトニング", ""};
const std::vector<std::string> kDrProcedures = {"抜歯", "インプラント", "根管治療", "CR充填", "義歯調整", "印象採得"};
const std::vector<std::string> kCounselingProcedures = {"初診カウンセリング", "インプラント相談"};

const std::vector<std::string> kDhNames = {"佐藤", "鈴木", "高橋", "伊藤", "渡辺", "山本", "中村"};
const std::vector<std::string> kDrNames = {"院長", "田村"};

// One day's roster: most DH all day, some mornings or afternoons only.
ShiftList roster(Rng& rng) {
  ShiftList list;
  list.push_back({"院長", "Dr", "9:00", "18:00"});
  list.push_back({"田村", "Dr", rng.chance(70) ? "9:00" : "13:00", "18:00"});
  for (const std::string& n : kDhNames) {
    int kind = rng.range(1, 10);
    if (kind == 1) continue;  // day off
    list.push_back({n, "DH", kind == 2 ? "13:00" : "9:00", kind == 3 ? "13:00" : "18:00"});
  }
  list.push_back({"TC", "TC", "9:00", "18:00"});
  return list;
}

// Standard minutes of the procedures above (0: no standard).
int standard_minutes(const std::string& procedure) {
  static const std::map<std::string, int> kMinutes = {{"SC", 30}, {"PMTC", 45}, {"インプラント", 60},
                                                      {"インプラント相談", 30}, {"抜歯", 30}, {"根管治療", 45},
                                                      {"定期検診", 30}};
  auto it = kMinutes.find(procedure);
  return it == kMinutes.end() ? 0 : it->second;
}

// One day's bookings, chair by chair through the opening hours, then
// overbookings until the day's count is reached. Most bookings follow the
// rules; a few overlap, run long, sit back to back, name someone off duty
// or book a patient twice, as a real day does.
void book_day(const std::string& date, int count, Rng& rng, std::vector<AppointmentRecord>& out) {
  static const std::vector<std::string> kChairs = {"DH1", "DH2", "DH3", "DH4", "DH5", "DH6",
                                                   "DH7", "Dr1", "Dr2", "カウンセリング1", "カウンセリング2"};
  std::vector<AppointmentRecord> day;
  auto add = [&](const std::string& chair, std::size_t c, int start) {
    const std::vector<std::string>& kind = rng.chance(3) ? kDrProcedures
                                           : c < 7       ? kDhProcedures
                                           : c < 9       ? kDrProcedures
                                                         : kCounselingProcedures;
    const std::string& procedure = kind[static_cast<std::size_t>(rng.range(0, static_cast<int>(kind.size()) - 1))];
    const int standard = standard_minutes(procedure);
    const int len = standard && rng.chance(90) ? standard : 15 * rng.range(1, 4);
    AppointmentRecord r;
    r[Field::kDate] = date;
    r[Field::kStart] = clock(start);
    r[Field::kEnd] = clock(start + len);
    const int patient = rng.range(1, 20000);
    r[Field::kPatientNo] = rng.chance(2) ? "" : std::to_string(patient);
    r[Field::kName] = "患者" + std::to_string(patient);
    std::string staff = c < 7 ? kDhNames[rng.chance(90) ? c : static_cast<std::size_t>(rng.range(0, 6))]
                        : c == 7 ? "院長" : c == 8 ? "田村" : "TC";
    if (rng.chance(5)) staff += "、TC";
    if (c == 7 && rng.chance(30)) staff = "穂鷹";
    if (rng.chance(1)) staff = "";
    if (rng.chance(1)) staff = "非常勤";
    r[Field::kStaff] = staff;
    r[Field::kChair] = chair;
    r[Field::kProcedure] = procedure;
    r[Field::kComplaint] = rng.chance(30) ? "痛み" : "";
    r[Field::kCaution] = rng.chance(3) ? "※" : "";
    day.push_back(r);
    // The same patient again: a first-visit Dr booking inside a DH one, or
    // a second booking later that day.
    if (rng.chance(3) && static_cast<int>(day.size()) < count) {
      AppointmentRecord twin = r;
      if (c < 7 && rng.chance(60)) {
        twin[Field::kChair] = "Dr1";
        twin[Field::kStaff] = "院長";
        twin[Field::kProcedure] = "初診";
        twin[Field::kEnd] = clock(start + 15);
      } else {
        twin[Field::kStart] = clock(start + 180);
        twin[Field::kEnd] = clock(start + 180 + len);
      }
      day.push_back(twin);
    }
    return len;
  };

  for (std::size_t c = 0; c <= kChairs.size() && static_cast<int>(day.size()) < count; ++c) {
    const bool special = c == kChairs.size();
    int cur = special ? 10 * 60 : 9 * 60 + 5 * rng.range(0, 2);
    int booked = 0;
    while (cur < 17 * 60 + 15 && static_cast<int>(day.size()) < count && (!special || booked < 3)) {
      const int start = cur - (rng.chance(3) ? 10 : 0);
      const int len = add(special ? "訪問" : kChairs[c], special ? 99 : c, start);
      static const int kGaps[] = {0, 5, 5, 5, 5, 10, 10, 15, 15, 30};
      cur = start + len + kGaps[rng.range(0, 9)];
      ++booked;
    }
  }
  while (static_cast<int>(day.size()) < count) {
    const std::size_t c = static_cast<std::size_t>(rng.range(0, 8));
    add(kChairs[c], c, 9 * 60 + 15 * rng.range(0, 32));
  }
  out.insert(out.end(), day.begin(), day.end());
}

struct Input {
  std::vector<AppointmentRecord> recs;
  ShiftSchedule by_date;                      // every day in one schedule
  std::map<std::string, ShiftSchedule> months;  // YYYY-MM -> month-form schedule
  std::map<std::string, std::vector<AppointmentRecord>> recs_by_month;
};

const Input& input(int n) {
  static std::map<int, Input> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  Input in;
  in.by_date.by_date.emplace();
  Rng rng(20260706);
  Date d{2026, 1, 5};
  while (static_cast<int>(in.recs.size()) < n) {
    const std::string iso = std::to_string(d.y) + "-" + two(d.m) + "-" + two(d.d);
    const std::string month = iso.substr(0, 7);
    const std::string date = "令和" + std::to_string(d.y - 2018) + "." + two(d.m) + "." + two(d.d);
    ShiftSchedule& ms = in.months[month];
    ms.month = month;
    // One day in twenty the schedule lists nobody, but bookings exist.
    ShiftList list = rng.chance(5) ? ShiftList{} : roster(rng);
    (*in.by_date.by_date)[iso] = list;
    ms.days[d.d] = list;
    const std::size_t before = in.recs.size();
    book_day(date, std::min(rng.range(100, 150), n - static_cast<int>(before)), rng, in.recs);
    auto& bucket = in.recs_by_month[month];
    bucket.insert(bucket.end(), in.recs.begin() + static_cast<std::ptrdiff_t>(before), in.recs.end());
    d = next_day(d);
  }
  return made.emplace(n, std::move(in)).first->second;
}

// Every optional check on, with rules that match most procedures.
const Settings& settings() {
  static const Settings s = [] {
    Json m = DEFAULTS();
    m["staff_double_booking"] = Json{{"enabled", true}, {"level", "エラー"}, {"ignore_staff", Json::array({"TC"})}};
    m["chair_buffer"] = Json{{"enabled", true}, {"minutes", 5}, {"level", "警告"}};
    m["required_staff"] = Json::array({Json{{"name", "院長"}, {"weekday", "月"}, {"role", "Dr"}},
                                       Json{{"name", "穂鷹"}, {"weekday", "火"}, {"role", "Dr"}},
                                       Json{{"name", "中村"}, {"weekday", "土"}, {"role", "DH"}}});
    m["treatment_minutes"] = Json{{"enabled", true},
                                  {"level", "警告"},
                                  {"tolerance", 5},
                                  {"rules", Json::array({Json{{"keyword", "SC"}, {"minutes", 30}},
                                                         Json{{"keyword", "PMTC"}, {"minutes", 45}},
                                                         Json{{"keyword", "インプラント"}, {"minutes", 60}},
                                                         Json{{"keyword", "インプラント相談"}, {"minutes", 30}},
                                                         Json{{"keyword", "抜歯"}, {"minutes", 30}},
                                                         Json{{"keyword", "根管"}, {"minutes", 45}},
                                                         Json{{"keyword", "検診"}, {"minutes", 30}}})}};
    m["treatment_constraints"] =
        Json{{"enabled", true},
             {"level", "エラー"},
             {"rules", Json::array({Json{{"keyword", "抜歯"}, {"allowed_chairs", Json::array({"Dr1", "Dr2"})},
                                         {"allowed_roles", Json::array({"Dr"})}},
                                    Json{{"keyword", "インプラント"}, {"allowed_staff", Json::array({"院長"})}},
                                    Json{{"keyword", "SC"}, {"allowed_roles", Json::array({"DH"})}},
                                    Json{{"keyword", "ホワイトニング"},
                                         {"allowed_chairs", Json::array({"DH1", "DH2"})}}})}};
    m["isolated_gap"] = Json{{"enabled", true}, {"max_minutes", 30}};
    m["chair_balance"] = Json{{"enabled", true}, {"max_diff_minutes", 120}};
    return Settings(m);
  }();
  return s;
}

void set_counters(benchmark::State& state, std::size_t records, std::size_t issues) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(records));
  state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  state.counters["issues"] = static_cast<double>(issues);
}

// One call over the whole period with a by-date schedule covering every day.
void BM_Patrol(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  std::size_t issues = 0;
  for (auto _ : state) {
    PatrolResult r = patrol(in.recs, &in.by_date, &settings());
    issues = r.issues.size();
    benchmark::DoNotOptimize(r);
  }
  set_counters(state, in.recs.size(), issues);
}

// The pipeline's way: one export per month, checked with that month's
// schedule in the month form the shift reader yields.
void BM_PatrolByMonth(benchmark::State& state) {
  const Input& in = input(static_cast<int>(state.range(0)));
  std::size_t issues = 0;
  for (auto _ : state) {
    issues = 0;
    for (const auto& [month, recs] : in.recs_by_month) {
      PatrolResult r = patrol(recs, &in.months.at(month), &settings());
      issues += r.issues.size();
      benchmark::DoNotOptimize(r);
    }
  }
  set_counters(state, in.recs.size(), issues);
}

BENCHMARK(BM_Patrol)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatrolByMonth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorune

BENCHMARK_MAIN();
