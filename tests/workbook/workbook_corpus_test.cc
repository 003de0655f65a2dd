// Every workbook of the corpus of real-world files (damaged, encrypted and
// hostile ones among them) must give rows or a clear sorune error, quickly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/files.h"
#include "tests/fixtures/corpus.h"
#include "workbook/workbook.h"

namespace sorune {
namespace {

// Runs the workbook reader over a folder tree and checks each .xls, .xlsx and .xlsm file found in
// it. workbooks_under collects the paths recursively, matching the extension in lower case, and
// gives an empty list for a folder that does not exist. The test then times _excel_rows on one
// path after another. An Error counts as a refusal, while a different exception or a time of a
// second or more fails the test; the loop goes on in either case, so one run reports on the whole
// corpus.
std::vector<std::string> workbooks_under(const std::string& folder) {
  std::vector<std::string> out;
  if (!files::is_dir(folder)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(files::to_path(folder))) {
    if (!entry.is_regular_file()) continue;
    std::string path = files::from_path(entry.path());
    std::string ext = files::extension_lower(path);
    if (ext == ".xls" || ext == ".xlsx" || ext == ".xlsm") out.push_back(path);
  }
  return out;
}

TEST(WorkbookCorpusTest, EveryWorkbookGivesRowsOrAClearError) {
  std::vector<std::string> paths;
  // A set variable replaces both default folders, even when the folder it names is missing or
  // holds no workbook, which then ends in the skip below.
  if (const char* folder = std::getenv("SORUNE_CORPUS")) {
    paths = workbooks_under(folder);
  } else {
    paths = workbooks_under(test_util::corpus_dir("xls"));
    for (const std::string& p : workbooks_under(test_util::corpus_dir("xlsx"))) paths.push_back(p);
  }
  if (paths.empty()) {
    GTEST_SKIP() << "no workbooks found; " << test_util::corpus_missing("xls")
                 << " (or name a folder of workbooks in the environment variable SORUNE_CORPUS)";
  }
  // Directory iteration has no fixed order; sorting keeps the printed lines comparable between
  // runs.
  std::sort(paths.begin(), paths.end());

  int read = 0, refused = 0;
  double slowest_ms = 0;
  std::string slowest;
  for (const std::string& path : paths) {
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    try {
      outcome = std::to_string(_excel_rows(path).size()) + " rows";
      ++read;
    } catch (const Error& e) {
      outcome = std::string(e.kind()) + ": " + e.what();
      ++refused;
    } catch (const std::exception& e) {
      ADD_FAILURE() << path << ": not a sorune error: " << e.what();
      outcome = std::string("FOREIGN ERROR: ") + e.what();
    } catch (...) {
      ADD_FAILURE() << path << ": unknown exception";
      outcome = "FOREIGN ERROR";
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > slowest_ms) {
      slowest_ms = ms;
      slowest = path;
    }
    EXPECT_LT(ms, 1000.0) << path;
    std::cout << files::file_name(path) << "\t" << outcome << "\t" << static_cast<long>(ms) << " ms\n";
  }
  std::cout << paths.size() << " workbooks: " << read << " read, " << refused << " refused with a clear error; slowest "
            << files::file_name(slowest) << " " << static_cast<long>(slowest_ms) << " ms\n";
}

}  // namespace
}  // namespace sorune
