// Every reader over the hostile files of tests/fixtures/hostile_files.h, each
// run in a child process limited to 512 MB of address space: a reader must
// give a result or one of our own errors, never die of memory. POSIX only
// (fork, setrlimit).
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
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

#if defined(__SANITIZE_ADDRESS__)
#define SORUNE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORUNE_ASAN 1
#endif
#endif

namespace sorune {
namespace {

constexpr rlim_t kAddressSpace = 512ull << 20;
// Far beyond what any of these files needs (a few seconds at most): only a
// reader stuck for good is stopped.
constexpr unsigned kHangSeconds = 300;

// What a reader made of a file, as seen from outside its process.
struct Outcome {
  enum Kind { kResult, kOwnError, kOutOfMemory, kForeignException, kKilled } kind;
  std::string message;  // the error's message, or the signal
};

std::string describe(const Outcome& o) {
  static const char* const kNames[] = {"result", "own error", "out of memory", "foreign exception", "killed"};
  return std::string(kNames[o.kind]) + (o.message.empty() ? "" : ": " + o.message);
}

// Runs `work` in a child process under the address-space limit.
Outcome run_limited(const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {Outcome::kKilled, "pipe failed"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
    alarm(kHangSeconds);
    int code = 0;
    std::string message;
    try {
      work();
    } catch (const Error& e) {
      code = 1, message = e.what();
    } catch (const std::bad_alloc&) {
      code = 2;
    } catch (const std::exception& e) {
      code = 3, message = e.what();
    } catch (...) {
      code = 3;
    }
    for (std::size_t at = 0; at < message.size();) {
      const ssize_t n = write(fds[1], message.data() + at, message.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    _exit(code);  // no destructors or exit handlers of the parent's copy
  }
  close(fds[1]);
  std::string message;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {Outcome::kKilled, strsignal(WTERMSIG(status))};
  switch (WEXITSTATUS(status)) {
    case 0: return {Outcome::kResult, ""};
    case 1: return {Outcome::kOwnError, message};
    case 2: return {Outcome::kOutOfMemory, ""};
    default: return {Outcome::kForeignException, message};
  }
}

// The readers, each as the pipeline or a command calls it.
using Reader = std::function<void(const std::string&)>;

void excel_rows(const std::string& path) { _excel_rows(path); }

void import_any(const std::string& path) {
  ImportConfig config;
  config.columns = {{"予約日", "日付"}, {"開始", "開始"}, {"氏名", "氏名"}};
  read_any(path, config);
}

void page_layer(const std::string& path) {
  const PdfDocument doc = PdfDocument::open(path);
  for (int i = 0; i < doc.page_count(); ++i) {
    const PdfPage page = doc.page(i);
    page.text();
    find_tables(page.edges, page.glyphs);
  }
}

void appointment_list(const std::string& path) { clean(parse_pdf(path)); }
void shift_schedule(const std::string& path) { parse_shift(path); }

// A file with what each reader should make of it: "" for a result, else a
// piece of the error message.
struct Expectation {
  std::string file;
  std::vector<std::pair<std::string, std::string>> readers;  // reader name -> expected
};

const std::vector<std::pair<std::string, Reader>>& all_readers() {
  static const std::vector<std::pair<std::string, Reader>> readers = {
      {"excel_rows", excel_rows},       {"read_any", import_any},         {"page_layer", page_layer},
      {"appointment_list", appointment_list}, {"shift_schedule", shift_schedule},
  };
  return readers;
}

const std::vector<fixtures::HostileFile>& hostile_files() {
  static const std::vector<fixtures::HostileFile> files = [] {
    std::vector<fixtures::HostileFile> all = fixtures::hostile_workbooks();
    for (fixtures::HostileFile& f : fixtures::hostile_pdfs()) all.push_back(std::move(f));
    return all;
  }();
  return files;
}

// The files whose reading must stop with an error, by a piece of it; every
// other file gives a result.
const std::vector<std::pair<std::string, std::string>> kRefused = {
    {"last_cell.xls", "範囲が大きすぎます"},
    {"wide_rows.xlsx", "セルが多すぎます"},
    {"too_many_pages.pdf", "ページが多すぎる"},
    {"shared_crowded_pages.pdf", "文字と図形が多すぎる"},
};

class HostileInputTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
#ifdef SORUNE_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory, so a "
                    "512 MB address-space limit would stop any reader before it starts";
#endif
    static std::mt19937_64 rng{std::random_device{}()};
    dir_ = std::filesystem::temp_directory_path() / ("sorune_hostile_test_" + std::to_string(rng()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_P(HostileInputTest, EveryReaderGivesAResultOrOurErrorWithin512MB) {
  const std::string& name = GetParam();
  const fixtures::HostileFile* file = nullptr;
  for (const fixtures::HostileFile& f : hostile_files())
    if (f.name == name) file = &f;
  ASSERT_NE(file, nullptr);
  const std::string path = files::join(files::from_path(dir_), file->name);
  files::write_all(path, file->make());

  std::string refusal;
  for (const auto& [refused, words] : kRefused)
    if (refused == name) refusal = words;
  const bool pdf = name.ends_with(".pdf");
  for (const auto& [reader_name, reader] : all_readers()) {
    const bool pdf_reader = reader_name != "excel_rows" && reader_name != "read_any";
    if (pdf_reader != pdf) continue;
    SCOPED_TRACE(name + " through " + reader_name + " (" + file->what + ")");
    const Outcome outcome = run_limited([&] { reader(path); });
    if (refusal.empty()) {
      EXPECT_EQ(outcome.kind, Outcome::kResult) << describe(outcome);
    } else {
      ASSERT_EQ(outcome.kind, Outcome::kOwnError) << describe(outcome);
      EXPECT_NE(outcome.message.find(refusal), std::string::npos) << outcome.message;
    }
  }
}

std::vector<std::string> file_names() {
  std::vector<std::string> names;
  for (const fixtures::HostileFile& f : hostile_files()) names.push_back(f.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInputTest, testing::ValuesIn(file_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string id;
                           for (char c : info.param) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return id;
                         });

// The limit itself works: a reader that asks for more than 512 MB ends with
// bad_alloc inside the child, not in this process.
TEST(HostileInputLimitTest, AllocationBeyondTheLimitFailsInTheChild) {
#ifdef SORUNE_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; the limit cannot apply under it";
#endif
  const Outcome outcome = run_limited([] { std::vector<char> big(600u << 20, 'x'); });
  EXPECT_EQ(outcome.kind, Outcome::kOutOfMemory) << describe(outcome);
}

}  // namespace
}  // namespace sorune

#endif  // _WIN32
