// Reading PDFs as the readers do: open, every page's glyphs, lines and text,
// and the tables of every page. The sample clinic's printed appointment list
// and shift schedule stand for real inputs; the largest files of the PDF
// corpus (the folder SORUNE_CORPUS_DIR names), when it is present, for messy
// ones.
#include <benchmark/benchmark.h>

#include <string>

#include "common/files.h"
#include "pdf/pdf_page.h"
#include "pdf/table_finder.h"

namespace sorune {
namespace {

void read_pdf(benchmark::State& state, const std::string& path) {
  if (!files::exists(path)) {
    state.SkipWithError(("not present: " + path + " (the corpus folder is the CMake cache variable SORUNE_CORPUS_DIR)").c_str());
    return;
  }
  std::size_t pages = 0, glyphs = 0, tables = 0;
  for (auto _ : state) {
    const PdfDocument doc = PdfDocument::open(path);
    pages = static_cast<std::size_t>(doc.page_count());
    glyphs = tables = 0;
    for (int i = 0; i < doc.page_count(); ++i) {
      const PdfPage page = doc.page(i);
      glyphs += page.glyphs.size();
      tables += find_tables(page.edges, page.glyphs).size();
      benchmark::DoNotOptimize(page.text());
    }
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["tables"] = static_cast<double>(tables);
}

const std::string kSamples = std::string(SORUNE_SOURCE_DIR) + "/resources/sample/";
const std::string kCorpus = std::string(SORUNE_CORPUS_DIR) + "/pdf/";

BENCHMARK_CAPTURE(read_pdf, appointment_list_562, kSamples + "予約一覧_サンプル.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_pdf, shift_schedule, kSamples + "勤務予定表_サンプル.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_pdf, corpus_largest_file, kCorpus + "issue-192-example.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_pdf, corpus_most_pages, kCorpus + "issue-53-example.pdf")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorune

BENCHMARK_MAIN();
