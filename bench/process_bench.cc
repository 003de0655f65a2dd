// The pipeline end to end, as the watcher runs it on a dropped file, in a
// scratch home with the sample clinic's settings (every check on):
// - a four-month CSV export of the ハクモクレン予約帳 system (about 12,000
//   rows, cp932), read through its shipped configuration;
// - a 300-page appointment-list PDF (13,200 bookings), set against the same
//   check run as the miora command does it (read, check, text report).
// The files are generated once per run; pages open through a stand-in
// xdg-open that does nothing.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "check/text_report.h"
#include "common/files.h"
#include "common/json.h"
#include "import/parse_vantoza.h"
#include "tests/fixtures/vantoza_pdf.h"
#include "watcher/process.h"
#include "watcher/drop_folder.h"
#include "bench/bench_random.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const std::string kSource = SORUNE_SOURCE_DIR;

using bench::Rng;

std::string hm(int minutes) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, minutes % 60);
  return buf;
}

std::string to_cp932(const std::string& utf8) {
  UErrorCode err = U_ZERO_ERROR;
  std::string out(utf8.size() + 16, '\0');
  int32_t n = ucnv_convert("cp932", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                           static_cast<int32_t>(utf8.size()), &err);
  if (U_FAILURE(err)) throw std::runtime_error("cp932 への変換に失敗しました");
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Four months (July to October 2026, Monday to Saturday) of a nine-unit
// clinic with two counseling rooms, as ハクモクレン予約帳 exports them: two
// title lines, a blank line, the header, one row per booking; a few
// cancelled rows that the configuration skips.
std::string four_month_csv(int* rows_out) {
  static const char* kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  static const char* kDr[] = {"院長", "副院長"};
  static const char* kDh[] = {"鈴木", "田中", "佐藤", "高橋", "伊藤", "渡辺", "山本"};
  static const char* kDrWork[] = {"根管治療", "抜歯", "CR充填", "義歯調整", "インプラント"};
  static const char* kDhWork[] = {"SRP", "PMTC", "定期検診", "クリーニング", "TBI", "歯周検査"};
  Rng rng(20260701);
  std::string out = "予約一覧（ハクモクレン予約帳）\r\n出力日時 2026/06/30 18:05\r\n\r\n"
                    "予約日,予約時間,ユニット,患者番号,患者氏名,フリガナ,性別,年齢,担当者,治療内容,主訴,メモ,注意,予約区分,状態\r\n";
  int rows = 0;
  for (sys_days d = sys_days(2026y / July / 1); d <= sys_days(2026y / October / 31); d += days(1)) {
    const unsigned wd = weekday(d).c_encoding();
    if (wd == 0) continue;
    const year_month_day ymd(d);
    char date[64];
    std::snprintf(date, sizeof date, "%04d/%02u/%02u(%s)", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), kWeekdays[wd]);
    for (int unit = 1; unit <= 11; ++unit) {
      const bool counseling = unit > 9;
      for (int t = 9 * 60; t < 17 * 60 + 30;) {
        const int len = counseling ? 60 : 15 * rng.range(2, 4);
        if (t + len > 17 * 60 + 30) break;
        const int patient = rng.range(1, 30000);
        const bool dr = unit <= 2;
        std::string staff = counseling ? "TC" : dr ? kDr[unit - 1] : kDh[unit - 3];
        std::string work = counseling ? "カウンセリング" : dr ? kDrWork[rng.range(0, 4)] : kDhWork[rng.range(0, 5)];
        std::string chair = counseling ? "相談室" + std::to_string(unit - 9) : "ユニット" + std::to_string(unit);
        out += std::string(date) + "," + hm(t) + "～" + hm(t + len) + "," + chair + "," + std::to_string(100000 + patient) +
               ",患者　" + std::to_string(patient) + ",カンジャ," + (patient % 2 ? "男性" : "女性") + "," +
               std::to_string(patient % 90 + 3) + "歳," + staff + "," + work + "," + (rng.chance(20) ? "痛み" : "") + "," +
               (rng.chance(5) ? "\"前回、出血多め\"" : "") + "," + (rng.chance(3) ? "要注意" : "") + "," +
               (rng.chance(10) ? "初診" : "再診") + "," + (rng.chance(3) ? "キャンセル" : "来院予定") + "\r\n";
        ++rows;
        t += len + (rng.chance(15) ? 15 : 0);
      }
    }
  }
  *rows_out = rows;
  return to_cp932(out);
}

// The sample clinic's fortnight, printed again and again with its dates moved
// on by two weeks each time, cut at 300 pages of 44 rows.
void write_300_page_list(const std::string& path) {
  Json sample = json::parse(files::read_all(kSource + "/tests/fixtures/sample_clinic/予約一覧_サンプル.json"));
  Json rows = Json::array();
  for (int copy = 0; rows.size() < 300 * 44; ++copy) {
    for (const Json& row : sample["rows"]) {
      if (rows.size() == 300 * 44) break;
      Json r = row;
      // A row is its cells, or an object holding them with printing faults.
      Json& cells = r.is_object() ? r["cells"] : r;
      const std::string date = cells[0].get<std::string>();
      if (date == "合計") continue;  // the closing total line of the printout
      if (!date.empty()) {
        // 令和8.MM.DD of the fortnight, moved on by `copy` fortnights.
        int month = std::stoi(date.substr(std::string("令和8.").size(), 2));
        int day = std::stoi(date.substr(std::string("令和8.07.").size(), 2));
        year_month_day ymd(sys_days(2026y / month / day) + days(14 * copy));
        char buf[64];
        std::snprintf(buf, sizeof buf, "令和%d.%02u.%02u", static_cast<int>(ymd.year()) - 2018,
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        cells[0] = buf;
      }
      rows.push_back(r);
    }
  }
  // A new date must open each copy: the first row of the sample has one.
  sample["rows"] = rows;
  sample["period"] = "令和8.07.06～";
  fixtures::list_pdf(fixtures::list_from_json(sample)).save(path);
}

// The scratch home: HOME, a desktop with the drop folder, the sample
// clinic's settings, the shipped configuration, a do-nothing xdg-open.
struct World {
  fs::path root;
  std::string csv, pdf;
  int csv_rows = 0;

  World() {
    root = fs::temp_directory_path() / ("sorune_process_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "home" / "Desktop");
    fs::create_directories(root / "home" / "sorune" / "取り込み設定");
    fs::create_directories(root / "bin");
    files::write_all(files::from_path(root / "bin" / "xdg-open"), "#!/bin/sh\nexit 0\n");
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
    fs::copy_file(files::to_path(kSource + "/resources/sample/sorune/医院設定.json"), root / "home" / "sorune" / "医院設定.json");
    fs::copy_file(files::to_path(kSource + "/resources/取り込み設定/ハクモクレン予約帳.json"),
                  root / "home" / "sorune" / "取り込み設定" / "ハクモクレン予約帳.json");
    setenv("HOME", files::from_path(root / "home").c_str(), 1);
    unsetenv("SORUNE_HOME");
    setenv("PATH", (files::from_path(root / "bin") + ":" + std::getenv("PATH")).c_str(), 1);
    internal::reset_places();
    ensure_inbox();

    csv = files::from_path(root / "four_months.csv");
    files::write_all(csv, four_month_csv(&csv_rows));
    pdf = files::from_path(root / "予約一覧_300ページ.pdf");
    write_300_page_list(pdf);
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

World& world() {
  static World w;
  return w;
}

// Drops `src` into the drop folder and processes it; the copy, and clearing
// the page and the moved file afterwards, are not timed.
void process_dropped(benchmark::State& state, const std::string& src, const std::string& name) {
  World& w = world();
  const WatchPlaces& p = places();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = files::join(p.INBOX, name);
    fs::copy_file(files::to_path(src), files::to_path(path), fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    Watcher watcher;
    process(watcher, path);
    state.PauseTiming();
    if (files::exists(p.ERROR_DIR) || files::exists(path)) {
      state.SkipWithError("the file did not end in 済み");
      break;
    }
    fs::remove_all(files::to_path(p.DONE_DIR));
    fs::create_directories(files::to_path(p.DONE_DIR));
    for (const auto& e : fs::directory_iterator(files::to_path(p.BASE))) {
      if (e.path().extension() == ".html") fs::remove(e.path());
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(name == "four_months.csv" ? w.csv_rows : 300 * 44);
  // The records of the last run, from its success line "…（N件）→ …".
  const std::string log_text = files::read_all(p.LOG_FILE);
  const std::size_t end = log_text.rfind("件）→ ");
  const std::size_t begin = log_text.rfind("（", end);
  if (end != std::string::npos && begin != std::string::npos) {
    state.counters["records"] = std::stod(log_text.substr(begin + std::string("（").size(), end - begin - 3));
  }
}

void BM_process_four_month_csv(benchmark::State& state) { process_dropped(state, world().csv, "four_months.csv"); }

void BM_process_300_page_pdf(benchmark::State& state) { process_dropped(state, world().pdf, "予約一覧_300ページ.pdf"); }

// What the miora command does with the same file: read it, check it, build
// the plain-text report.
void BM_miora_300_page_pdf(benchmark::State& state) {
  const std::string& pdf = world().pdf;
  std::size_t records = 0;
  for (auto _ : state) {
    const std::vector<AppointmentRecord> recs = clean(parse_pdf(pdf));
    const PatrolResult result = patrol(recs, nullptr, &S());
    benchmark::DoNotOptimize(check::report(recs, result.issues, result.infos, nullptr));
    records = recs.size();
  }
  state.counters["records"] = static_cast<double>(records);
}

BENCHMARK(BM_process_four_month_csv)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_process_300_page_pdf)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_miora_300_page_pdf)->Unit(benchmark::kMillisecond)->MinTime(5);

}  // namespace
}  // namespace sorune

BENCHMARK_MAIN();
