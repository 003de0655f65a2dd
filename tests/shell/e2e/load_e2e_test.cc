// Load and faults: many watchers at once, many files at once, a watcher
// killed at many points of its passes.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

// Original names of the files in a folder (time-stamp prefix taken off),
// each with how often it occurs.
std::map<std::string, int> unstamped(const std::string& folder) {
  static const std::regex stamped(R"(^\d{8}_\d{6}_(.+)$)");
  std::map<std::string, int> out;
  for (const std::string& name : ScratchHome::names(folder)) {
    std::smatch m;
    ++out[std::regex_match(name, m, stamped) ? m[1].str() : "?" + name];
  }
  return out;
}

std::size_t finished(const ScratchHome& h) {
  std::vector<std::string> log = h.log_lines();
  return count_containing(log, "実行完了: ") + count_containing(log, "実行エラー: ");
}

// Drops a mix of good and broken lists; returns each name with whether it
// should end in 済み (true) or エラー (false).
std::map<std::string, bool> drop_mixed(const ScratchHome& h, int count, const std::string& tag = "") {
  std::map<std::string, bool> want;
  for (int i = 0; i < count; ++i) {
    const std::string p = tag + (i < 10 ? "0" : "") + std::to_string(i) + "_";
    switch (i % 6) {
      case 0:
      case 1:
        ScratchHome::put(source_file(kCsv), h.inbox, p + "予約一覧.csv");
        want[p + "予約一覧.csv"] = true;
        break;
      case 2:
        ScratchHome::put(source_file(kPdf), h.inbox, p + "予約一覧.pdf");
        want[p + "予約一覧.pdf"] = true;
        break;
      case 3:  // not a PDF at all
        files::write_all(files::join(h.inbox, p + "壊れた.pdf"), "%PDF-1.7\nこれはPDFではありません\n");
        want[p + "壊れた.pdf"] = false;
        break;
      case 4:  // a workbook of another system's columns: no appointment read
        ScratchHome::put(source_file(kXlsx), h.inbox, p + "他社.xlsx");
        want[p + "他社.xlsx"] = false;
        break;
      case 5:  // half a workbook
        files::write_all(files::join(h.inbox, p + "途中まで.xlsx"), files::read_all(source_file(kXlsx)).substr(0, 900));
        want[p + "途中まで.xlsx"] = false;
        break;
    }
  }
  return want;
}

TEST(LoadWatchers, TenStartedAtOnceLeaveExactlyOne) {
  ScratchHome h;  // a clean home: the ten setups run at the same time too
  std::vector<Proc> procs;
  for (int i = 0; i < 10; ++i) procs.push_back(h.start({"--watch"}));
  std::vector<std::optional<int>> exits(procs.size());
  auto count_ended = [&] {
    int n = 0;
    for (std::size_t i = 0; i < procs.size(); ++i) {
      if (!exits[i] && !procs[i].running()) exits[i] = procs[i].wait(0ms).value_or(-1);
      n += exits[i] ? 1 : 0;
    }
    return n;
  };
  // Nine return with exit code 0; exactly one still runs a while later.
  EXPECT_TRUE(eventually([&] { return count_ended() >= 9; }, 15s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(count_ended(), 9);
  for (std::size_t i = 0; i < procs.size(); ++i) {
    if (exits[i]) {
      EXPECT_EQ(*exits[i], 0) << procs[i].out();
    }
  }
  EXPECT_EQ(h.live_processes().size(), 1u);
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") == 1; }));
  // The one that runs works.
  ScratchHome::put(source_file(kCsv), h.inbox, "一覧.csv");
  EXPECT_TRUE(eventually([&] { return finished(h) == 1; }));
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始しました"), 1u);
  EXPECT_TRUE(files::exists(files::join(h.data, "医院設定.json")));
}

TEST(LoadFiles, FiftyMixedFilesEndInDoneOrErrorOnceEachWithOnePageEach) {
  ScratchHome h;
  h.settle_todays_reminder();
  Proc watcher = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return files::is_dir(h.done); }));
  const auto begin = std::chrono::steady_clock::now();
  const std::map<std::string, bool> want = drop_mixed(h, 50);
  ASSERT_LT(std::chrono::steady_clock::now() - begin, 1s) << "the files were not dropped within a second";

  ASSERT_TRUE(eventually([&] { return finished(h) >= 50; }, 150s)) << finished(h) << " of 50";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(finished(h), 50u);
  EXPECT_EQ(count_containing(h.log_lines(), "監視ループでエラー"), 0u);

  std::map<std::string, int> done = unstamped(h.done);
  std::map<std::string, int> errors = unstamped(h.errors);
  for (const auto& [name, good] : want) {
    EXPECT_EQ(done[name], good ? 1 : 0) << name;
    EXPECT_EQ(errors[name], good ? 0 : 1) << name;
  }
  EXPECT_EQ(ScratchHome::names(h.inbox), (std::vector<std::string>{"このフォルダについて.txt", "エラー", "済み"}));
  EXPECT_EQ(h.pages("ミオラ結果_").size(), 26u);
  EXPECT_EQ(h.pages("読み取れませんでした_").size(), 24u);
  EXPECT_TRUE(h.wait_opened(50));
  EXPECT_EQ(h.opened().size(), 50u);
  EXPECT_TRUE(watcher.running());
}

// What one SIGKILL left on disk, judged: every state, settings and page
// file whole (the earlier or the new one), every dropped export in exactly
// one place.
struct KillDamage {
  std::vector<std::string> torn;     // files that are neither old nor new whole
  std::vector<std::string> lost;     // exports in no place
  std::vector<std::string> doubled;  // exports in more than one place
  std::size_t reserved = 0;          // empty page names reserved, no page written yet
  std::size_t temporaries = 0;       // temporary files of writes cut short
};

// Whether `text` is a whole JSON object (a cut one does not parse).
bool whole_json_object(const std::string& text) {
  try {
    return json::parse(text).is_object();
  } catch (const std::exception&) {
    return false;
  }
}

// Whether `text` is a whole page: it ends with </html> and a line end.
bool whole_page(const std::string& text) {
  const std::string end = "</html>\n";
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Judges the data folder and the drop folder after a kill. `checked` holds
// the pages already found whole with their sizes, so that each page is read
// once unless it changed.
KillDamage judge_after_kill(const ScratchHome& h, const std::map<std::string, bool>& dropped,
                            std::map<std::string, std::uintmax_t>& checked) {
  KillDamage d;
  for (const std::string& name : ScratchHome::names(h.data)) {
    const std::string path = files::join(h.data, name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      ++d.temporaries;
      continue;
    }
    if (name == ".watch_state.json" || name == "医院設定.json" || name == ".results_index.json") {
      if (!whole_json_object(files::read_all(path))) d.torn.push_back(name);
      continue;
    }
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(files::to_path(path), ec);
    if (ec) continue;
    if (size == 0) {
      ++d.reserved;
      continue;
    }
    auto seen = checked.find(name);
    if (seen != checked.end() && seen->second == size) continue;
    if (whole_page(files::read_all(path))) {
      checked[name] = size;
    } else {
      d.torn.push_back(name);
    }
  }
  const std::map<std::string, int> done = unstamped(h.done);
  const std::map<std::string, int> errors = unstamped(h.errors);
  const std::string work = files::join(h.inbox, "チェック中");
  for (const auto& [name, good] : dropped) {
    const int places = (files::exists(files::join(h.inbox, name)) ? 1 : 0) +
                       (files::exists(files::join(work, name)) ? 1 : 0) + (done.count(name) ? done.at(name) : 0) +
                       (errors.count(name) ? errors.at(name) : 0);
    if (places == 0) d.lost.push_back(name);
    if (places > 1) d.doubled.push_back(name);
  }
  return d;
}

// What the disk shows of the point a kill hit: which steps of the start and
// of the check had happened. Kills that leave the same picture count as one
// point.
std::string kill_point(const ScratchHome& h, std::size_t log_before, std::size_t filed_before, const KillDamage& d) {
  const std::vector<std::string> log = h.log_lines();
  std::string said;
  for (std::size_t i = std::min(log_before, log.size()); i < log.size(); ++i) {
    for (const char* step : {"監視を開始しました", "戻しました", "実行完了", "実行エラー", "お知らせ表示"}) {
      if (log[i].find(step) != std::string::npos) said += std::string(step) + ";";
    }
  }
  const std::size_t filed = ScratchHome::names(h.done).size() + ScratchHome::names(h.errors).size();
  return std::to_string(files::exists(files::join(h.data, "医院設定.json"))) + "|" +
         std::to_string(files::exists(h.state)) + "|" +
         std::to_string(ScratchHome::names(files::join(h.inbox, "チェック中")).size()) + "|" +
         std::to_string(filed - filed_before) + "|" + std::to_string(d.reserved > 0) + "|" +
         std::to_string(d.temporaries > 0) + "|" + said;
}

// A positive whole number from the environment, or `fallback`.
long env_count(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0) ? value : fallback;
}

// Kills the watcher with SIGKILL at many points of its start and its checks:
// a random delay for each run, drawn from a seeded generator, across the
// time a start and a check take. After every kill each state, settings and
// page file is whole and every dropped export is in exactly one place.
// SIGKILL loses nothing the kernel holds already, so this finds a write torn
// between two steps (a rename before the bytes, a move done twice), not what
// a power cut does to unflushed data. SORUNE_KILL_RUNS sets the number of
// runs (200; more for a longer campaign), SORUNE_KILL_SEED the seed.
TEST(LoadFaults, AWatcherKilledMidPassLosesNoFile) {
  const long runs = env_count("SORUNE_KILL_RUNS", 200);
  const unsigned seed = static_cast<unsigned>(env_count("SORUNE_KILL_SEED", 20260321));
  ScratchHome h;
  h.env["SORUNE_TEST_SETTLE_MS"] = "30";
  h.env["SORUNE_TEST_POLL_MS"] = "30";
  std::mt19937 pick(seed);

  // A first watcher, not killed, shows how long a start and a check take.
  const auto began = std::chrono::steady_clock::now();
  std::map<std::string, bool> want = drop_mixed(h, 1, "a_");
  {
    Proc first = h.start({"--watch"});
    ASSERT_TRUE(eventually([&] { return ScratchHome::names(h.done).size() == 1; }, 60s));
    first.kill(SIGKILL);
    first.wait(10s);
  }
  // Half as long again, so that kills also fall after a check; at most a
  // quarter of a second, so that 200 runs take well under a minute.
  const auto span = std::min(std::chrono::microseconds(250000), std::chrono::duration_cast<std::chrono::microseconds>(
                                                                    (std::chrono::steady_clock::now() - began) * 3 / 2));

  std::map<std::string, std::uintmax_t> checked;
  std::set<std::string> points;
  std::vector<std::string> torn, lost, doubled;
  std::size_t most_reserved = 0, most_temporaries = 0;
  int batch = 0;
  for (long run = 0; run < runs; ++run) {
    // A fresh batch once the last one is filed; now and then a deleted
    // settings file or help page, so that the setup writes them again.
    bool waiting = false;
    for (const auto& [name, good] : want) {
      waiting = waiting || files::exists(files::join(h.inbox, name)) ||
                files::exists(files::join(files::join(h.inbox, "チェック中"), name));
    }
    if (!waiting) {
      for (const auto& [name, good] : drop_mixed(h, 3, "b" + std::to_string(++batch) + "_")) want[name] = good;
    }
    if (pick() % 8 == 0) fs::remove(files::to_path(files::join(h.data, "医院設定.json")));
    if (pick() % 8 == 0) fs::remove(files::to_path(files::join(h.data, "ソルネちゃんのQ&A.html")));
    const std::size_t log_before = h.log_lines().size();
    const std::size_t filed_before = ScratchHome::names(h.done).size() + ScratchHome::names(h.errors).size();

    Proc watcher = h.start({"--watch"});
    std::this_thread::sleep_for(std::chrono::microseconds(pick() % static_cast<unsigned>(span.count() + 1)));
    watcher.kill(SIGKILL);
    ASSERT_FALSE(watcher.wait(10s).has_value()) << "killed, not ended";
    ASSERT_FALSE(watcher.running());

    const KillDamage d = judge_after_kill(h, want, checked);
    points.insert(kill_point(h, log_before, filed_before, d));
    const std::string at = " (run " + std::to_string(run) + ")";
    for (const std::string& name : d.torn) torn.push_back(name + at);
    for (const std::string& name : d.lost) lost.push_back(name + at);
    for (const std::string& name : d.doubled) doubled.push_back(name + at);
    most_reserved = std::max(most_reserved, d.reserved);
    most_temporaries = std::max(most_temporaries, d.temporaries);
    if (!d.lost.empty() || !d.doubled.empty()) break;  // the folders as the fault left them
  }
  const std::string figures = "runs " + std::to_string(runs) + ", seed " + std::to_string(seed) + ", kill span " +
                              std::to_string(span.count() / 1000) + " ms, distinct kill points " +
                              std::to_string(points.size()) + ", torn " + std::to_string(torn.size()) + ", lost " +
                              std::to_string(lost.size()) + ", in two places " + std::to_string(doubled.size()) +
                              ", empty reserved page names at most " + std::to_string(most_reserved) +
                              ", temporary files left at most " + std::to_string(most_temporaries);
  std::cout << "[ kill test ] " << figures << "\n";
  ::testing::Test::RecordProperty("kill_figures", figures);
  for (const std::string& name : torn) ADD_FAILURE() << "torn: " << name;
  for (const std::string& name : lost) ADD_FAILURE() << "lost: " << name;
  for (const std::string& name : doubled) ADD_FAILURE() << "in two places: " << name;
  // Kills that all fell before the first step, or all after the last,
  // would prove nothing.
  EXPECT_GE(points.size(), 8u) << figures;

  // Every file is somewhere: still waiting, or moved. The state file reads
  // as an object.
  const Json state = json::parse(files::read_all(h.state));
  EXPECT_TRUE(state.is_object());
  EXPECT_TRUE(state.contains("last_run"));

  // Started again, it finishes the rest.
  const std::size_t starts = count_containing(h.log_lines(), "監視を開始しました");
  Proc last = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > starts; }));
  ASSERT_TRUE(eventually(
      [&] {
        for (const auto& [name, good] : want) {
          if (files::exists(files::join(h.inbox, name))) return false;
        }
        return ScratchHome::names(files::join(h.inbox, "チェック中")).empty();
      },
      90s));
  std::map<std::string, int> done = unstamped(h.done);
  std::map<std::string, int> errors = unstamped(h.errors);
  for (const auto& [name, good] : want) {
    // A kill between the page and the move may leave a file processed
    // twice, but never lost nor moved twice.
    EXPECT_EQ(done[name] + errors[name], 1) << name;
    EXPECT_EQ(good ? done[name] : errors[name], 1) << name;
  }
  EXPECT_TRUE(json::parse(files::read_all(h.state)).is_object());
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始しました"), starts + 1);
}

}  // namespace
}  // namespace sorune::e2e
