// Every reader over the hostile files of tests/fixtures/hostile_files.h:
// workbooks whose few cells lie far apart, PDF pages crowded with strokes or
// glyphs, thousands of pages. Each case's label says what the reader made of
// the file (rows, records, tables, or its error message). Run one case per
// process under /usr/bin/time -v for its peak memory (bench/hostile_inputs.sh).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "import/import_config.h"
#include "import/parse_shift.h"
#include "import/parse_vantoza.h"
#include "import/sorune_import.h"
#include "pdf/pdf_page.h"
#include "pdf/table_finder.h"
#include "tests/fixtures/hostile_files.h"
#include "workbook/workbook.h"

namespace sorune {
namespace {

// One reader: what it made of the file at the path, in a few words.
using Reader = std::function<std::string(const std::string&)>;

std::string excel_rows(const std::string& path) {
  const Rows rows = _excel_rows(path);
  std::size_t cells = 0;
  for (const Row& row : rows) cells += row.size();
  return std::to_string(rows.size()) + " rows, " + std::to_string(cells) + " cells";
}

std::string import_records(const std::string& path) {
  ImportConfig config;
  config.columns = {{"予約日", "日付"}, {"開始", "開始"}, {"氏名", "氏名"}};
  return std::to_string(read_any(path, config).size()) + " records";
}

std::string page_layer(const std::string& path) {
  const PdfDocument doc = PdfDocument::open(path);
  std::size_t glyphs = 0, tables = 0, text = 0;
  for (int i = 0; i < doc.page_count(); ++i) {
    const PdfPage page = doc.page(i);
    glyphs += page.glyphs.size();
    text += page.text().size();
    tables += find_tables(page.edges, page.glyphs).size();
  }
  return std::to_string(doc.page_count()) + " pages, " + std::to_string(glyphs) + " glyphs, " +
         std::to_string(tables) + " tables";
}

std::string appointment_list(const std::string& path) {
  return std::to_string(clean(parse_pdf(path)).size()) + " records";
}

std::string shift_schedule(const std::string& path) {
  const ShiftSchedule schedule = parse_shift(path);
  return std::to_string(schedule.days.size()) + " days";
}

// The file is built and written before the first iteration.
void read_file(benchmark::State& state, const Reader& reader, const fixtures::HostileFile& file,
               const std::string& path) {
  if (!files::exists(path)) files::write_all(path, file.make());
  std::string outcome;
  for (auto _ : state) {
    try {
      outcome = reader(path);
    } catch (const Error& e) {
      outcome = std::string(e.kind()) + ": " + e.what();
    }
  }
  state.SetLabel(outcome);
}

}  // namespace
}  // namespace sorune

int main(int argc, char** argv) {
  using namespace sorune;
  // A folder of this run's own: files are built only for the cases run.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sorune_hostile_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Named {
    const char* name;
    Reader reader;
  };
  const std::vector<Named> workbook_readers = {{"excel_rows", excel_rows}, {"read_any", import_records}};
  const std::vector<Named> pdf_readers = {
      {"page_layer", page_layer}, {"appointment_list", appointment_list}, {"shift_schedule", shift_schedule}};
  auto add = [&](const std::vector<fixtures::HostileFile>& files, const std::vector<Named>& readers) {
    for (const fixtures::HostileFile& f : files) {
      const std::string path = files::join(files::from_path(dir), f.name);
      for (const Named& r : readers) {
        benchmark::RegisterBenchmark((std::string(r.name) + "/" + f.name).c_str(), read_file, r.reader, f, path)
            ->Unit(benchmark::kMillisecond);
      }
    }
  };
  add(fixtures::hostile_workbooks(), workbook_readers);
  add(fixtures::hostile_pdfs(), pdf_readers);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
