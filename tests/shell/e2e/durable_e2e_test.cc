// Durable writes, seen from the calls the real program makes: every file
// it publishes by a rename was flushed to the disk before the rename, and
// the folder that holds the new name is flushed after it (the old one too
// when a file moved between folders). The calls are recorded by a library
// preloaded into the program (tests/fixtures/call_recorder.cc).
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

struct Call {
  std::string kind;  // open, fsync, rename
  std::string pid;
  std::string fd;
  std::string a, b;  // open: the path; rename: from, to
};

std::vector<Call> read_calls(const std::string& path) {
  std::vector<Call> out;
  std::istringstream in(files::exists(path) ? files::read_all(path) : "");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) f.push_back(line.substr(at, tab - at));
    f.push_back(line.substr(at));
    if (f.size() == 5) out.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  return out;
}

std::string parent_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Whether the process of calls[at] flushed `path` through a descriptor
// opened on it: between that open and calls[at] when `before`, after
// calls[at] when not.
bool flushed(const std::vector<Call>& calls, std::size_t at, const std::string& path, bool before) {
  const std::string& pid = calls[at].pid;
  std::map<std::string, std::string> open_fds;  // descriptor -> path
  const std::size_t from = before ? 0 : at + 1;
  const std::size_t to = before ? at : calls.size();
  if (!before) {
    // Descriptors already open on the path count too.
    for (std::size_t i = 0; i < at; ++i) {
      if (calls[i].pid == pid && calls[i].kind == "open") open_fds[calls[i].fd] = calls[i].a;
    }
  }
  bool done = false;
  for (std::size_t i = from; i < to; ++i) {
    const Call& c = calls[i];
    if (c.pid != pid) continue;
    if (c.kind == "open") {
      open_fds[c.fd] = c.a;
      // A later open of the file starts again: only a flush after it counts.
      if (before && c.a == path) done = false;
    }
    if (c.kind == "fsync" && c.a == "ok" && open_fds[c.fd] == path) done = true;
    if (!before && done) return true;
    // After the rename, the flush must come before the process publishes
    // anything else.
    if (!before && c.kind == "rename") return false;
  }
  return done;
}

TEST(DurableWrites, EveryPublishedFileIsOnTheDiskBeforeItsNameAndItsNameAfter) {
  ScratchHome h;
  const std::string calls_log = files::join(h.home, "calls.log");
  h.env["LD_PRELOAD"] = SORUNE_CALL_RECORDER;
  h.env["CALL_RECORDER_LOG"] = calls_log;
  // A sanitizer build's runtime wants to be loaded first; the recorder
  // goes ahead of it on purpose.
  const char* asan = std::getenv("ASAN_OPTIONS");
  h.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";

  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  Proc watcher = h.start({"--watch"});
  ScratchHome::put(source_file(kCsv), h.inbox, "予約一覧.csv");
  ScratchHome::put(source_file(kXlsx), h.inbox, "他社.xlsx");
  ASSERT_TRUE(eventually([&] {
    return ScratchHome::names(h.done).size() == 1 && ScratchHome::names(h.errors).size() == 1;
  }));
  watcher.kill(SIGTERM);
  watcher.wait(10s);

  const std::vector<Call> calls = read_calls(calls_log);
  ASSERT_FALSE(calls.empty()) << "the recorder was not loaded";
  // Each published name with what the rename was: a whole-file write
  // (from a temporary file) or a move.
  std::map<std::string, std::string> published;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (c.kind != "rename") continue;
    const bool write = c.a.size() > 4 && c.a.compare(c.a.size() - 4, 4, ".tmp") == 0;
    SCOPED_TRACE(c.a + " -> " + c.b);
    if (write) {
      EXPECT_TRUE(flushed(calls, i, c.a, true)) << "the bytes were not flushed before the rename";
    }
    EXPECT_TRUE(flushed(calls, i, parent_of(c.b), false)) << "the new name's folder was not flushed";
    if (parent_of(c.a) != parent_of(c.b)) {
      EXPECT_TRUE(flushed(calls, i, parent_of(c.a), false)) << "the old name's folder was not flushed";
    }
    published[files::file_name(c.b)] = write ? "write" : "move";
  }
  // What a setup and a check publish, each seen above.
  const std::string page = files::file_name(h.pages("ミオラ結果_").at(0));
  const std::string error_page = files::file_name(h.pages("読み取れませんでした_").at(0));
  const std::string filed = ScratchHome::names(h.done).at(0);
  const std::string failed = ScratchHome::names(h.errors).at(0);
  const std::map<std::string, std::string> want = {
      {"医院設定.json", "write"},        {"ソルネちゃんのQ&A.html", "write"},  // a copy, whole
      {"このフォルダについて.txt", "write"}, {".watch_state.json", "write"},
      {page, "write"},                  {error_page, "write"},
      {"予約一覧.csv", "move"},            {filed, "move"},
      {failed, "move"},
  };
  for (const auto& [name, how] : want) {
    ASSERT_TRUE(published.count(name)) << name << " was not published by a rename";
    EXPECT_EQ(published[name], how) << name;
  }
}

}  // namespace
}  // namespace sorune::e2e
