// The pipeline end to end, as the watcher runs it on a dropped file, in a
// scratch home with the sample clinic's settings (every check on):
// - a four-month CSV export of the ハクモクレン予約帳 system (about 12,000
//   rows, cp932), read through its shipped configuration;
// - a 300-page appointment-list PDF (13,200 bookings), set against the same
//   check run as the miora command does it (read, check, text report).
// The files are generated once per run; pages open through a stand-in
// xdg-open that does nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "check/text_report.h"
#include "common/files.h"
#include "import/parse_vantoza.h"
#include "watcher/process.h"
#include "watcher/drop_folder.h"
#include "bench/clinic_exports.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const std::string kSource = SORUNE_SOURCE_DIR;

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
    files::write_all(csv, bench::four_month_csv(&csv_rows));
    pdf = files::from_path(root / "予約一覧_300ページ.pdf");
    bench::write_300_page_list(kSource + "/tests/fixtures/sample_clinic/予約一覧_サンプル.json", pdf);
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
