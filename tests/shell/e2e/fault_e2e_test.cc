// `sorune --watch` in a scratch home while something around it breaks: the
// data folder, the disk, the drop folder, the settings, the log, the state.
// Whatever breaks, the dropped list is never lost: it stays in the drop
// folder or ends in 済み or エラー, byte for byte as it was dropped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kDropped = "予約一覧.csv";
// Another list, for a row with two.
const std::string kNextWeek = "予約一覧_翌週.csv";

// Makes a folder read-only for everyone, root included: for root through the
// immutable attribute (nothing can be made, renamed or removed in the folder,
// while the files already in it can still be written, as with a folder
// without write permission); for anyone else through its permissions. Gives
// the reason when neither works here.
std::string make_read_only(const std::string& dir, bool on) {
  if (geteuid() != 0) {
    if (chmod(dir.c_str(), on ? 0555 : 0755) != 0) return "chmod failed";
    return "";
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return "cannot open the folder";
  int flags = 0;
  std::string why;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    why = "this file system has no file attributes";
  } else {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) why = "the immutable attribute cannot be set here";
  }
  close(fd);
  return why;
}

// Puts the data folder on a small disk of its own (a tmpfs; root only) with
// the settings, import configurations, log and state, then fills that disk
// with "filler" until only `left` bytes are free. Gives the reason when
// mounting is refused.
std::string data_folder_on_a_disk_with(const ScratchHome& h, off_t left) {
  const fs::path data = files::to_path(h.data);
  const fs::path kept = files::to_path(h.data + ".kept");
  fs::copy(data, kept, fs::copy_options::recursive);
  if (geteuid() != 0) return "mounting a small disk needs root";
  if (mount("tmpfs", h.data.c_str(), "tmpfs", 0, "size=1m") != 0) {
    return std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
  }
  for (const char* name : {"医院設定.json", "取り込み設定", "watch_log.txt", ".watch_state.json"}) {
    fs::copy(kept / files::to_path(name), data / files::to_path(name), fs::copy_options::recursive);
  }
  int fd = open((h.data + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "cannot make the filler";
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  const std::string byte(1, 'f');
  while (write(fd, byte.data(), 1) > 0) {
  }
  if (left > 0) {
    struct stat st {};
    fstat(fd, &st);
    if (ftruncate(fd, st.st_size - left) != 0) return "cannot make room beside the filler";
  }
  close(fd);
  return "";
}

// Counts the times the watcher opens the drop folder to list it: one look
// per pass, the event that says a pass has gone by.
class DropFolderLooks {
 public:
  explicit DropFolderLooks(const std::string& inbox) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, inbox.c_str(), IN_OPEN | IN_ONLYDIR);
  }
  ~DropFolderLooks() {
    if (fd_ >= 0) close(fd_);
  }
  // Waits for `n` looks from now on (those before are dropped).
  bool wait(int n, std::chrono::milliseconds limit = 30s) {
    drain();
    int seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) > 0) seen += drain();
    }
    return true;
  }

 private:
  int drain() {
    int events = 0;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (char* at = buf; at < buf + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len) {
        if (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) ++events;
      }
    }
    return events;
  }
  int fd_;
};

// The copies of the dropped list: in the drop folder under its own name, in
// 済み and エラー under "{stamp}_{name}" (or "{stamp}_{n}_{name}").
struct Copy {
  std::string folder;  // "drop", "済み" or "エラー"
  std::string path;
};
std::vector<Copy> copies(const ScratchHome& h, const std::string& name) {
  static const std::regex stamped(R"(^\d{8}_\d{6}_(\d+_)?(.+)$)");
  std::vector<Copy> out;
  if (fs::is_regular_file(files::to_path(files::join(h.inbox, name)))) {
    out.push_back({"drop", files::join(h.inbox, name)});
  }
  for (const auto& [label, folder] : {std::pair{"済み", h.done}, std::pair{"エラー", h.errors}}) {
    for (const std::string& entry : ScratchHome::names(folder)) {
      std::smatch m;
      if (std::regex_match(entry, m, stamped) && m[2].str() == name) out.push_back({label, files::join(folder, entry)});
    }
  }
  return out;
}

// Pages the data folder holds that are not whole documents: a page that
// could not be written out must not be left behind half-written.
std::vector<std::string> half_pages(const ScratchHome& h) {
  std::vector<std::string> out;
  for (const char* prefix : {"ミオラ結果_", "読み取れませんでした_"}) {
    for (const std::string& page : h.pages(prefix)) {
      const std::string text = files::read_all(page);
      if (text.size() < 8 || text.compare(text.size() - 8, 8, "</html>\n") != 0) out.push_back(page);
    }
  }
  return out;
}

std::size_t page_count(const ScratchHome& h) {
  return h.pages("ミオラ結果_").size() + h.pages("読み取れませんでした_").size();
}

// Where the dropped list is once the fault has shown.
enum class Place { drop, done, errors };
const char* place_label(Place p) { return p == Place::drop ? "drop" : p == Place::done ? "済み" : "エラー"; }

struct FaultCase {
  const char* name;
  // The home as it is when the watcher starts (after a first setup).
  std::function<void(ScratchHome&)> before;
  // The fault, brought about while the watcher runs and before the list is
  // dropped. Gives the reason when this machine cannot bring it about.
  std::function<std::string(ScratchHome&, Proc&)> inject;
  // The list already waits in the drop folder when the watcher starts.
  bool drop_first;
  // The watcher survives the fault (false: it ends with the failure box and
  // exit code 1).
  bool watcher_lives;
  Place place;
  // Texts the log holds afterwards (when there is a log to read).
  std::vector<std::string> log_has;
  // Further facts of the case.
  std::function<void(ScratchHome&, Proc&)> also;
  // Takes the fault away again; the list must then go through to 済み.
  std::function<void(ScratchHome&, Proc&)> repair;
};

// gtest names a row by its name rather than by its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

std::string state_with_memo() {
  return "{\"remind_" + today_iso() + "\": true, \"memo\": \"受付メモ: 月曜は早番\"}";
}

// The same with the day's tidy done.
std::string tidied_state_with_memo() {
  return "{\"remind_" + today_iso() + "\": true, \"memo\": \"受付メモ: 月曜は早番\", \"tidied\": \"" + today_iso() + "\"}";
}

void truncate_to_half(const std::string& path) {
  const std::string text = files::read_all(path);
  files::write_all(path, text.substr(0, text.size() / 2));
}

void expect_failure_box(const std::string& out) {
  EXPECT_EQ(out.rfind("エラーが発生しました。\n\n", 0), 0u) << out;
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n") << out;
}

// The log's words for a write that found no room.
const std::string kNoRoom = "ディスクの空きが足りません。次のファイルを書き込めません: ";

// A full disk is told once and never blamed on the list: no check failed,
// no pass failed, no page names it.
void expect_no_room_told_once(const ScratchHome& h) {
  const std::vector<std::string> lines = h.log_lines();
  EXPECT_EQ(count_containing(lines, kNoRoom), 1u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(lines, "実行エラー"), 0u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(lines, "監視ループでエラー"), 0u) << files::read_all(h.log);
  EXPECT_EQ(count_containing(lines, "実行完了: "), 0u) << files::read_all(h.log);
  EXPECT_EQ(page_count(h), 0u);
  EXPECT_FALSE(fs::exists(files::to_path(h.errors)));
}

// The damaged state was named once in the log and kept whole beside the
// new one.
void expect_state_set_aside_once(const ScratchHome& h, const std::string& before) {
  std::vector<std::string> aside;
  for (const std::string& name : ScratchHome::names(h.data)) {
    if (name.rfind(".watch_state.json.damaged-", 0) == 0) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  const std::string text = files::read_all(files::join(h.data, aside[0]));
  EXPECT_EQ(text, before.substr(0, before.size() / 2));
  EXPECT_EQ(count_containing(h.log_lines(), "状態ファイル「.watch_state.json」が壊れていたため、「" + aside[0] + "」として残し"), 1u)
      << files::read_all(h.log);
}

const std::vector<FaultCase>& cases() {
  static const std::vector<FaultCase> all = {
      {"DataFolderReadOnly",
       nullptr,
       [](ScratchHome& h, Proc&) { return make_read_only(h.data, true); },
       false,
       true,
       Place::drop,
       {"監視ループでエラー:"},
       [](ScratchHome& h, Proc&) {
         // Nothing could be made there: no page, nothing opened.
         EXPECT_EQ(page_count(h), 0u);
         EXPECT_TRUE(h.opened().empty());
       },
       [](ScratchHome& h, Proc&) { ASSERT_EQ(make_read_only(h.data, false), ""); }},

      {"DataFolderReplacedByAFile",
       nullptr,
       [](ScratchHome& h, Proc&) {
         // Nothing at all can be written there any more, the log included.
         fs::rename(files::to_path(h.data), files::to_path(h.data + ".aside"));
         files::write_all(h.data, "not a folder");
         return std::string();
       },
       false,
       false,
       Place::drop,
       {},
       [](ScratchHome& h, Proc&) { EXPECT_TRUE(h.opened().empty()); },
       [](ScratchHome& h, Proc&) {
         fs::remove(files::to_path(h.data));
         fs::rename(files::to_path(h.data + ".aside"), files::to_path(h.data));
       }},

      {"DiskFullWhileAPageIsWritten",
       // The disk fills while a page is written: every file of the watcher
       // may grow to 12,000 bytes only, enough for the log and the state,
       // while a page is cut short.
       [](ScratchHome& h) { h.file_size_limit = 12000; },
       nullptr,
       false,
       true,
       Place::drop,
       {kNoRoom},
       [](ScratchHome& h, Proc&) {
         expect_no_room_told_once(h);
         // No room for the notice either.
         EXPECT_TRUE(h.opened().empty());
       },
       [](ScratchHome&, Proc& watcher) {
         // Space again: the watcher's file-size limit is lifted.
         rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
         rlimit current{};
         ASSERT_EQ(prlimit(watcher.pid(), RLIMIT_FSIZE, nullptr, &current), 0);
         unlimited.rlim_max = current.rlim_max;
         unlimited.rlim_cur = current.rlim_max;
         ASSERT_EQ(prlimit(watcher.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
       }},

      {"DataFolderOnAFullDisk",
       nullptr,
       // The data folder's disk fills up to the last byte while the watcher
       // runs: not even the state can be saved.
       [](ScratchHome& h, Proc&) { return data_folder_on_a_disk_with(h, 0); },
       false,
       true,
       Place::drop,
       {},
       [](ScratchHome& h, Proc&) {
         // Not even the log may take the line: at most once, and the pass
         // never fails over it.
         // (A line of its own: the settings' kept copy that could not be
         // written says why in its own words.)
         const std::vector<std::string> lines = h.log_lines();
         EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.size() > 20 && l.compare(20, kNoRoom.size(), kNoRoom) == 0; }),
                   1) << files::read_all(h.log);
         EXPECT_EQ(count_containing(h.log_lines(), "監視ループでエラー"), 0u) << files::read_all(h.log);
         // A full disk gets nothing new: no page, no half-made file (the
         // lock of the state is an empty file, made by the save that failed).
         // The watcher keeps trying to save, so a temporary file may be
         // there for a moment; one left behind never goes.
         const std::vector<std::string> want = {".watch_state.json", ".watch_state.lock", "filler", "watch_log.txt",
                                                "医院設定.json", "取り込み設定"};
         EXPECT_TRUE(eventually([&] { return ScratchHome::names(h.data) == want; }, 10s))
             << testing::PrintToString(ScratchHome::names(h.data));
         EXPECT_TRUE(h.opened().empty());
       },
       [](ScratchHome& h, Proc&) { fs::remove(files::to_path(h.data + "/filler")); }},

      {"DataFolderNearlyFull",
       nullptr,
       // 32 KB left on the data folder's disk: room for the log, the state
       // and a notice, not for the result page.
       [](ScratchHome& h, Proc&) { return data_folder_on_a_disk_with(h, 32 * 1024); },
       false,
       true,
       Place::drop,
       {kNoRoom},
       [](ScratchHome& h, Proc&) {
         expect_no_room_told_once(h);
         const std::vector<std::string> lines = h.log_lines();
         EXPECT_EQ(count_containing(lines, kNoRoom + h.data + "/ミオラ結果_"), 1u) << files::read_all(h.log);
         // The notice, once: the list is not to blame.
         ASSERT_TRUE(h.wait_opened(1));
         EXPECT_EQ(h.opened(), std::vector<std::string>{files::join(h.data, "ディスクの空きが足りません.html")});
         EXPECT_NE(files::read_all(h.opened()[0]).find("予約一覧のファイルに問題があるわけではありません"), std::string::npos);
       },
       [](ScratchHome& h, Proc&) { fs::remove(files::to_path(h.data + "/filler")); }},

      {"DropFolderRemovedWhileWatching",
       nullptr,
       [](ScratchHome& h, Proc&) {
         fs::remove_all(files::to_path(h.inbox));
         // Several passes over a drop folder that is not there.
         std::this_thread::sleep_for(1500ms);
         return std::string();
       },
       false,  // dropping makes the drop folder again, without 済み
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）"},
       [](ScratchHome& h, Proc&) {
         EXPECT_EQ(count_containing(h.log_lines(), "監視ループでエラー"), 0u) << files::read_all(h.log);
         ASSERT_TRUE(h.wait_opened(1));
         EXPECT_EQ(h.opened(), h.pages("ミオラ結果_"));
       },
       nullptr},

      {"SettingsReplacedByGarbageWhileWatching",
       [](ScratchHome& h) {
         files::write_all(files::join(h.data, "医院設定.json"), R"({"clinic_name": "かえで歯科"})");
       },
       [](ScratchHome& h, Proc&) {
         files::write_all(files::join(h.data, "医院設定.json"), std::string("\x00\xff{{ 設定\"", 12) + "]]");
         return std::string();
       },
       false,
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）"},
       [](ScratchHome& h, Proc&) {
         // The watcher keeps the settings read before, and its page says so.
         ASSERT_EQ(h.pages("ミオラ結果_").size(), 1u);
         const std::string page = files::read_all(h.pages("ミオラ結果_")[0]);
         EXPECT_NE(page.find("かえで歯科"), std::string::npos);
         EXPECT_EQ(page.find("ほるたか歯科医院"), std::string::npos);
         EXPECT_NE(page.find("医院設定.json の設定を使えませんでした"), std::string::npos);
         // A new start carries on.
         RunOutput r = h.run({});
         EXPECT_EQ(r.exit, 0);
         EXPECT_NE(r.out.find("取り込みフォルダに予約一覧がありません。"), std::string::npos) << r.out;
       },
       nullptr},

      {"SettingsReplacedByAFifoWhileWatching",
       [](ScratchHome& h) {
         files::write_all(files::join(h.data, "医院設定.json"), R"({"clinic_name": "かえで歯科"})");
       },
       [](ScratchHome& h, Proc&) {
         // A named pipe no one writes to: opening it to read would wait for
         // ever.
         const std::string settings = files::join(h.data, "医院設定.json");
         fs::remove(files::to_path(settings));
         if (mkfifo(settings.c_str(), 0600) != 0) return std::string("no named pipe here");
         return std::string();
       },
       false,
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）", "医院設定.json を使えません（前に読み込めた設定のままチェックします）"},
       [](ScratchHome& h, Proc& watcher) {
         EXPECT_EQ(count_containing(h.log_lines(), "医院設定.json を使えません"), 1u) << files::read_all(h.log);
         ASSERT_EQ(h.pages("ミオラ結果_").size(), 1u);
         const std::string page = files::read_all(h.pages("ミオラ結果_")[0]);
         EXPECT_NE(page.find("かえで歯科"), std::string::npos);
         EXPECT_NE(page.find("医院設定.json の設定を使えませんでした"), std::string::npos);
         // A new start does not wait on the pipe either.
         RunOutput r = h.run({}, 20s);
         EXPECT_EQ(r.exit, 0) << r.out;
         EXPECT_NE(r.out.find("取り込みフォルダに予約一覧がありません。"), std::string::npos) << r.out;
         EXPECT_TRUE(watcher.running());
       },
       nullptr},

      {"ListLeftInCheckingByAKilledManualCheck",
       // The watcher's checks take 3 seconds, so that it is still checking
       // the dropped list while a manual check claims another.
       [](ScratchHome& h) { h.env["SORUNE_TEST_CHECK_MS"] = "3000"; },
       [](ScratchHome& h, Proc& watcher) {
         const std::string work = files::join(h.inbox, "チェック中");
         if (!eventually([&] { return fs::exists(files::to_path(files::join(work, kDropped))); })) {
           return std::string("the watcher never took the list");
         }
         // Held still while a manual check claims next week's list and is
         // killed in the middle, then a new list of that name comes.
         watcher.kill(SIGSTOP);
         const std::string next = ScratchHome::put(source_file(kCsv), h.inbox, kNextWeek);
         h.env["SORUNE_TEST_CHECK_MS"] = "600000";
         Proc manual = h.start({next});
         const bool claimed = eventually([&] { return fs::exists(files::to_path(files::join(work, kNextWeek))); });
         manual.kill(SIGKILL);
         manual.wait(10s);
         if (claimed) ScratchHome::put(source_file(kCsv), h.inbox, kNextWeek);
         watcher.kill(SIGCONT);
         EXPECT_TRUE(claimed) << "the manual check never claimed its list";
         return std::string();
       },
       true,
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）"},
       [](ScratchHome& h, Proc&) {
         // Back at the next pass under a free name, beside the new one of
         // its name: both checked, neither lost.
         const std::string back = "予約一覧_翌週 (2).csv";
         // One look at the folders per try: they change while the watcher works.
         ASSERT_TRUE(eventually([&] {
           const std::vector<Copy> next = copies(h, kNextWeek), left = copies(h, back);
           return next.size() == 1 && left.size() == 1 && next[0].folder == "済み" && left[0].folder == "済み";
         })) << files::read_all(h.log);
         for (const std::string& name : {kNextWeek, back}) {
           EXPECT_EQ(files::read_all(copies(h, name)[0].path), files::read_all(source_file(kCsv))) << name;
         }
         EXPECT_EQ(count_containing(h.log_lines(), "チェックの途中で止まっていたファイルを取り込みフォルダに戻しました: " +
                                                       kNextWeek + "（同じ名前の新しいファイルがあるため「" + back + "」として）"),
                   1u)
             << files::read_all(h.log);
         EXPECT_TRUE(eventually([&] { return !fs::exists(files::to_path(files::join(h.inbox, "チェック中"))); }));
       },
       nullptr},

      {"SettingsOfTheWrongShapeWhileWatching",
       nullptr,
       [](ScratchHome& h, Proc&) {
         files::write_all(files::join(h.data, "医院設定.json"), R"({"slot_min": "十五分"})");
         return std::string();
       },
       false,
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）"},
       [](ScratchHome& h, Proc& watcher) {
         // The page names the value the settings cannot take; a new start
         // carries on too, and the running watcher is not disturbed.
         ASSERT_EQ(h.pages("ミオラ結果_").size(), 1u);
         const std::string page = files::read_all(h.pages("ミオラ結果_")[0]);
         EXPECT_NE(page.find("医院設定.json の設定を使えませんでした"), std::string::npos);
         EXPECT_NE(page.find("slot_min"), std::string::npos);
         RunOutput r = h.run({});
         EXPECT_EQ(r.exit, 0) << r.out;
         EXPECT_NE(r.out.find("取り込みフォルダに予約一覧がありません。"), std::string::npos) << r.out;
         EXPECT_TRUE(watcher.running());
       },
       nullptr},

      {"LogMadeUnwritableWhileWatching",
       nullptr,
       [](ScratchHome& h, Proc&) {
         // A folder where the log file belongs: no one, root included, can
         // append to it.
         fs::rename(files::to_path(h.log), files::to_path(h.log + ".before"));
         fs::create_directory(files::to_path(h.log));
         return std::string();
       },
       false,
       false,
       Place::drop,
       {},
       [](ScratchHome& h, Proc& watcher) {
         EXPECT_NE(watcher.out().find(h.log), std::string::npos) << watcher.out();
         EXPECT_EQ(page_count(h), 0u);
         EXPECT_TRUE(h.opened().empty());
       },
       [](ScratchHome& h, Proc&) {
         fs::remove(files::to_path(h.log));
         fs::rename(files::to_path(h.log + ".before"), files::to_path(h.log));
       }},

      {"StateTruncatedToHalfBeforeTheStart",
       [](ScratchHome& h) {
         files::write_all(h.state, state_with_memo());
         truncate_to_half(h.state);
       },
       nullptr,
       true,
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）"},
       [](ScratchHome& h, Proc&) {
         // Named once and set aside; what could be read of it (the day's
         // settled reminder) stays, the member cut in half is lost.
         expect_state_set_aside_once(h, state_with_memo());
         Json state = json::parse(files::read_all(h.state));
         ASSERT_TRUE(state.is_object());
         EXPECT_EQ(state.value("last_run", ""), today_iso());
         EXPECT_EQ(state.value("remind_" + today_iso(), false), true);
         EXPECT_FALSE(state.contains("memo"));
         EXPECT_EQ(count_containing(h.log_lines(), "監視ループでエラー"), 0u);
         // The list's page only: a day with a list taken up has no reminder.
         ASSERT_TRUE(h.wait_opened(1));
         EXPECT_EQ(h.opened(), h.pages("ミオラ結果_"));
       },
       nullptr},

      {"StateTruncatedToHalfWhileWatching",
       // The day's tidy is done already, so the state the watcher holds is
       // the file as it was cut.
       [](ScratchHome& h) { files::write_all(h.state, tidied_state_with_memo()); },
       [](ScratchHome& h, Proc&) {
         truncate_to_half(h.state);
         return std::string();
       },
       false,
       true,
       Place::done,
       {"実行完了: " + kDropped + "（5件）"},
       [](ScratchHome& h, Proc&) {
         // Named once and set aside; the watcher writes back whole what it
         // read at its start.
         expect_state_set_aside_once(h, tidied_state_with_memo());
         EXPECT_EQ(files::read_all(h.state), tidied_state_with_memo().substr(0, tidied_state_with_memo().size() - 1) +
                                                 ", \"last_run\": \"" + today_iso() + "\"}");
       },
       nullptr},
  };
  return all;
}

class WatcherFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override {
    // Whatever happened, the scratch home must be removable again.
    make_read_only(h_.data, false);
    umount2(h_.data.c_str(), MNT_DETACH);  // refused harmlessly where nothing is mounted
  }
  ScratchHome h_;
};

TEST_P(WatcherFault, TheDroppedListIsNeverLost) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(h_.run({"--setup"}).exit, 0);
  h_.settle_todays_reminder();
  if (c.before) c.before(h_);
  const std::string dropped_bytes = files::read_all(source_file(kCsv));
  auto drop = [&] { ScratchHome::put(source_file(kCsv), h_.inbox, kDropped); };
  if (c.drop_first) drop();

  std::optional<Proc> watcher(h_.start({"--watch"}));
  ASSERT_TRUE(eventually([&] { return count_containing(h_.log_lines(), "監視を開始しました") > 0; }))
      << watcher->out();
  DropFolderLooks looks(h_.inbox);
  if (c.inject) {
    const std::string why_not = c.inject(h_, *watcher);
    if (!why_not.empty()) GTEST_SKIP() << "cannot bring the fault about here: " << why_not;
  }
  if (!c.drop_first) drop();

  // Wait until the fault has shown: the watcher ended, the list arrived, or
  // the log says what the row expects and three more passes went by (so
  // that a list taken up again, or a line said again, would show).
  auto in_place = [&](Place p) {
    const std::vector<Copy> found = copies(h_, kDropped);
    return found.size() == 1 && found[0].folder == place_label(p);
  };
  if (!c.watcher_lives) {
    ASSERT_EQ(watcher->wait(30s), 1) << watcher->out();
    expect_failure_box(watcher->out());
  } else if (c.place == Place::drop) {
    ASSERT_TRUE(eventually([&] {
      const std::vector<std::string> lines = h_.log_lines();
      return std::all_of(c.log_has.begin(), c.log_has.end(),
                         [&](const std::string& text) { return count_containing(lines, text) > 0; });
    })) << files::read_all(h_.log);
    ASSERT_TRUE(looks.wait(3)) << files::read_all(h_.log);
  } else {
    ASSERT_TRUE(eventually([&] { return in_place(c.place); })) << files::read_all(h_.log);
  }
  if (c.watcher_lives) {
    EXPECT_TRUE(watcher->running()) << watcher->out();
    EXPECT_EQ(watcher->out(), "");
    for (const std::string& text : c.log_has) {
      EXPECT_GE(count_containing(h_.log_lines(), text), 1u) << text << "\n" << files::read_all(h_.log);
    }
  }
  if (c.also) c.also(h_, *watcher);

  // The list is in one place, whole.
  std::vector<Copy> found = copies(h_, kDropped);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].folder, place_label(c.place));
  EXPECT_EQ(files::read_all(found[0].path), dropped_bytes);
  EXPECT_EQ(half_pages(h_), std::vector<std::string>{});

  if (!c.repair) return;
  // Once the fault is gone the list goes through, with the watcher that
  // survived or with the next one.
  c.repair(h_, *watcher);
  if (!c.watcher_lives) {
    watcher.reset();
    watcher.emplace(h_.start({"--watch"}));
  }
  ASSERT_TRUE(eventually([&] { return in_place(Place::done); })) << files::read_all(h_.log) << watcher->out();
  found = copies(h_, kDropped);
  EXPECT_EQ(files::read_all(found[0].path), dropped_bytes);
  const std::vector<std::string> results = h_.pages("ミオラ結果_");
  ASSERT_FALSE(results.empty());
  // Opened, after a notice the fault may have opened (each by a stand-in
  // of its own, so in either order).
  EXPECT_TRUE(eventually([&] {
    const std::vector<std::string> opened = h_.opened();
    return std::find(opened.begin(), opened.end(), results.back()) != opened.end();
  })) << testing::PrintToString(h_.opened());
  EXPECT_EQ(half_pages(h_), std::vector<std::string>{});
  EXPECT_TRUE(watcher->running()) << watcher->out();
  // Room again is said once.
  if (c.place == Place::drop && std::find(c.log_has.begin(), c.log_has.end(), kNoRoom) != c.log_has.end()) {
    // Said at the end of the pass that took the list again.
    EXPECT_TRUE(eventually([&] { return count_containing(h_.log_lines(), "ディスクの空きができたため") > 0; }));
    EXPECT_EQ(count_containing(h_.log_lines(), "ディスクの空きができたため"), 1u) << files::read_all(h_.log);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, WatcherFault, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorune::e2e
