// Readable by its user only: what a setup and a check make, under the
// umasks people have, and what an earlier version left open, narrowed at the
// next start. The real program in scratch home folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/fixtures/owner_modes.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

using test_util::mode_of;
using test_util::ScopedUmask;

void set_mode(const std::string& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

// Every entry below `top` (itself included) with its mode, by its path
// relative to `top`'s parent; links as 'l' entries, never followed.
std::map<std::string, mode_t> walk(const std::string& top) {
  std::map<std::string, mode_t> out;
  const fs::path parent = files::to_path(top).parent_path();
  out[files::from_path(files::to_path(top).filename())] = mode_of(top);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(files::to_path(top))) {
    out[files::from_path(fs::relative(e.path(), parent))] = mode_of(files::from_path(e.path()));
  }
  return out;
}

// The folders a narrowing line names: after "フォルダ ", separated by "、",
// up to the file count.
std::set<std::string> folders_named(const std::string& line) {
  std::set<std::string> out;
  const std::string head = "フォルダ ";
  std::size_t at = line.find(head);
  if (at == std::string::npos) return out;
  at += head.size();
  const std::size_t end = std::min(line.find("（ファイル", at), line.size());
  const std::string sep = "、";
  while (at < end) {
    std::size_t next = line.find(sep, at);
    if (next == std::string::npos || next > end) next = end;
    out.insert(line.substr(at, next - at));
    at = next + (next == end ? 0 : sep.size());
    if (next == end) break;
  }
  return out;
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(files::to_path(path), ec));
}

TEST(PrivateFiles, EverythingASetupAndACheckMakeIsForItsUserWhateverTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{000}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    ScopedUmask scoped(mask);
    ScratchHome h;
    ASSERT_EQ(h.run({"--setup"}).exit, 0);
    Proc watcher = h.start({"--watch"});
    ASSERT_TRUE(eventually([&] { return is_folder(h.done); }));
    // Dropped as the appointment system saves them: open to every account.
    set_mode(ScratchHome::put(source_file(kCsv), h.inbox, "予約一覧.csv"), 0666);
    set_mode(ScratchHome::put(source_file(kXlsx), h.inbox, "他社.xlsx"), 0666);
    ASSERT_TRUE(eventually([&] {
      return ScratchHome::names(h.done).size() == 1 && ScratchHome::names(h.errors).size() == 1;
    }));
    watcher.kill(SIGTERM);
    watcher.wait(10s);

    // What must be there, each with its kind: a folder ('d') or a file.
    const std::map<std::string, char> made = {
        {"sorune", 'd'},
        {"sorune/取り込み設定", 'd'},
        {"sorune/医院設定.json", 'f'},
        {"sorune/ソルネちゃんのQ&A.html", 'f'},
        {"sorune/ようこそ.html", 'f'},
        {"sorune/sorune設定画面.html", 'f'},
        {"sorune/watch_log.txt", 'f'},
        {"sorune/.watch_state.json", 'f'},
        {"sorune/.watch.lock", 'f'},
        {"sorune_取込", 'd'},
        {"sorune_取込/このフォルダについて.txt", 'f'},
        {"sorune_取込/済み", 'd'},
        {"sorune_取込/エラー", 'd'},
    };
    std::map<std::string, mode_t> found = walk(h.data);
    for (const auto& [path, mode] : walk(h.inbox)) found[path] = mode;
    for (const auto& [path, kind] : made) {
      ASSERT_TRUE(found.count(path)) << path;
    }
    ASSERT_EQ(h.pages("ミオラ結果_").size(), 1u);
    ASSERT_EQ(h.pages("読み取れませんでした_").size(), 1u);
    EXPECT_GE(ScratchHome::names(files::join(h.data, "取り込み設定")).size(), 1u);
    // And everything there, made or moved, is for its user only.
    for (const auto& [path, mode] : found) {
      const bool folder = is_folder(files::join(files::from_path(files::to_path(h.data).parent_path()), path)) ||
                          is_folder(files::join(files::from_path(files::to_path(h.inbox).parent_path()), path));
      EXPECT_EQ(mode, folder ? 0700u : 0600u) << path;
    }
  }
}

TEST(PrivateFiles, ASetupNarrowsWhatAnEarlierVersionLeftOpenAndSaysSoOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> open_folders;  // relative to the home's parts below
    std::vector<std::string> open_files;
    std::vector<std::string> args;          // the run that narrows them
    std::size_t narrowed_files;
  };
  // "D" stands for the data folder, "I" for the drop folder.
  const Case cases[] = {
      {"everything an earlier version made",
       {"D", "D/取り込み設定", "I", "I/済み", "I/エラー"},
       {"D/医院設定.json", "D/ミオラ結果_20260101_090000.html", "D/watch_log.txt", "I/済み/20260101_090000_予約一覧.csv",
        "I/エラー/20260101_090100_壊れた.pdf"},
       {"--setup"},
       5},
      {"only the done folder, at a manual start", {"I/済み"}, {"I/済み/20260101_090000_予約一覧.csv"}, {}, 1},
      {"only a file, at a manual start", {}, {"D/ミオラ結果_20260101_090000.html"}, {}, 1},
      {"an export waiting in the drop folder is left to the filing", {}, {"I/待っている.csv"}, {"--setup"}, 0},
      {"nothing open", {}, {}, {"--setup"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedUmask usual(022);
    ScratchHome h;
    ASSERT_EQ(h.run({"--setup"}).exit, 0);
    const auto place = [&](const std::string& rel) {
      return (rel[0] == 'D' ? h.data : h.inbox) + rel.substr(1);
    };
    // What an earlier version left: pages, moved exports, a link to a file
    // elsewhere that must stay as it is.
    for (const char* rel : {"D/ミオラ結果_20260101_090000.html", "I/済み/20260101_090000_予約一覧.csv",
                            "I/エラー/20260101_090100_壊れた.pdf", "I/待っている.csv"}) {
      ScratchHome::put(source_file(kCsv), files::from_path(files::to_path(place(rel)).parent_path()),
                       files::file_name(rel));
      set_mode(place(rel), 0600);
    }
    files::write_all(place("D/watch_log.txt"), "2026-01-01 09:00:00 監視を開始しました\n");
    const std::string outside = files::join(h.home, "よその表.csv");
    ScratchHome::put(source_file(kCsv), h.home, "よその表.csv");
    set_mode(outside, 0644);
    fs::create_symlink(files::to_path(outside), files::to_path(files::join(h.data, "よそへのリンク.csv")));
    set_mode(h.errors, 0700);  // made by put() above, as a folder of this version
    for (const std::string& rel : c.open_folders) set_mode(place(rel), 0755);
    for (const std::string& rel : c.open_files) set_mode(place(rel), 0644);

    const std::string line = "本人だけが開けるようにしました:";
    const std::size_t before = count_containing(h.log_lines(), line);
    ASSERT_EQ(before, 0u) << "a fresh setup has nothing to narrow";
    ASSERT_EQ(h.run(c.args).exit, 0);
    const std::vector<std::string> log = h.log_lines();
    const bool narrows = !c.open_folders.empty() || c.narrowed_files > 0;
    ASSERT_EQ(count_containing(log, line), narrows ? 1u : 0u);
    if (narrows) {
      const std::string& said = *std::find_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.find(line) != std::string::npos;
      });
      EXPECT_EQ(folders_named(said), [&] {
        std::set<std::string> want;
        for (const std::string& rel : c.open_folders) want.insert(place(rel));
        return want;
      }()) << said;
      if (c.narrowed_files > 0) {
        EXPECT_NE(said.find("（ファイル " + std::to_string(c.narrowed_files) + " 件）"), std::string::npos) << said;
      } else {
        EXPECT_EQ(said.find("件"), std::string::npos) << said;
      }
      // No file's name: an export's name may hold a patient's.
      EXPECT_EQ(said.find("予約一覧.csv"), std::string::npos) << said;
    }
    for (const std::string& rel : c.open_folders) EXPECT_EQ(mode_of(place(rel)), 0700u) << rel;
    for (const std::string& rel : c.open_files) {
      EXPECT_EQ(mode_of(place(rel)), rel == "I/待っている.csv" ? 0644u : 0600u) << rel;
    }
    EXPECT_EQ(mode_of(outside), 0644u) << "a link is never followed";

    // The next start finds nothing left to do and says nothing more.
    ASSERT_EQ(h.run({"--setup"}).exit, 0);
    EXPECT_EQ(count_containing(h.log_lines(), line), narrows ? 1u : 0u);
  }
}

}  // namespace
}  // namespace sorune::e2e
