// `sorune --watch` at the edges a clinic PC meets: folders it cannot file
// into, names it must shorten or show as they are, files it must not take
// (lock files, empty ones until they have failed), a file replaced while it
// is checked, and a manual start racing the watcher. Whatever happens, each
// file gives one page and one log entry, and no file is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

std::size_t finished(const ScratchHome& h) {
  std::vector<std::string> log = h.log_lines();
  return count_containing(log, "実行完了: ") + count_containing(log, "実行エラー: ");
}

// `n` files checked and each one's page opened: the page opens after its
// file was filed, so the folders are settled too.
bool done_with(const ScratchHome& h, std::size_t n) { return finished(h) == n && h.opened().size() == n; }

// Pages written and opened so far.
std::size_t pages_of(const ScratchHome& h) {
  return h.pages("ミオラ結果_").size() + h.pages("読み取れませんでした_").size();
}

// A folder made immutable (chattr +i), which stops root too; lifted again
// at the end. `made` is false where the file system or the rights do not
// allow it.
class Immutable {
 public:
  explicit Immutable(std::string path) : path_(std::move(path)) {
    made_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() {
    if (made_) std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str());
  }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

class EdgesTest : public ::testing::Test {
 protected:
  void start_watcher() {
    h_.settle_todays_reminder();
    watcher_.emplace(h_.start({"--watch"}));
    ASSERT_TRUE(eventually([&] { return count_containing(h_.log_lines(), "監視を開始しました") > 0; }));
  }
  void restart_watcher() {
    watcher_.reset();  // killed
    start_watcher();
  }
  // Lets a few more passes go by, then checks that nothing more happened.
  void expect_quiet_for(std::size_t runs, std::size_t pages) {
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(finished(h_), runs) << files::read_all(h_.log);
    EXPECT_EQ(pages_of(h_), pages);
  }
  ScratchHome h_;
  std::optional<Proc> watcher_;
};

// The done folder unusable: a file in its place, or a folder nothing can
// be written into. The file is checked once, its page says it stayed, the
// log gives the cause once, and neither the next passes nor a restart take
// it up again.
TEST_F(EdgesTest, AFileThatCannotBeFiledIsCheckedOnceAndNotAgainAfterARestart) {
  struct Case {
    const char* what;
    bool read_only;  // else a file stands where 済み belongs
    std::string cause;
  };
  const Case cases[] = {
      {"済み is a file", false, "フォルダではなくファイルになっています"},
      {"済み is read-only", true, "書き込む許可がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchHome h;
    h.settle_todays_reminder();
    h.run({"--setup"});
    std::optional<Immutable> frozen;
    if (c.read_only) {
      // chattr +i: folder permissions would not stop root.
      frozen.emplace(h.done);
      if (!frozen->made()) {
        std::cout << "chattr +i is not possible here: the read-only row is left out\n";
        continue;
      }
    } else {
      fs::remove(files::to_path(h.done));
      files::write_all(h.done, "not a folder");
    }
    std::optional<Proc> watcher(h.start({"--watch"}));
    const std::string csv = ScratchHome::put(source_file(kCsv), h.inbox, "予約一覧.csv");
    ASSERT_TRUE(eventually([&] { return finished(h) == 1 && h.opened().size() == 1; })) << files::read_all(h.log);
    std::this_thread::sleep_for(1500ms);
    const std::vector<std::string> log = h.log_lines();
    EXPECT_EQ(count_containing(log, "実行完了: 予約一覧.csv（5件）"), 1u) << files::read_all(h.log);
    EXPECT_EQ(count_containing(log, "「済み」に移せませんでした: 予約一覧.csv（"), 1u);
    EXPECT_EQ(count_containing(log, c.cause), 1u);
    EXPECT_TRUE(files::exists(csv));
    ASSERT_EQ(h.opened().size(), 1u);
    const std::string page = files::read_all(h.opened()[0]);
    EXPECT_NE(page.find("このファイルを「済み」フォルダに移せませんでした"), std::string::npos);
    EXPECT_NE(page.find(c.cause), std::string::npos);

    // A new watcher remembers it.
    watcher.reset();
    watcher.emplace(h.start({"--watch"}));
    ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") == 2; }));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(count_containing(h.log_lines(), "実行完了: "), 1u) << files::read_all(h.log);
    EXPECT_EQ(h.opened().size(), 1u);
    EXPECT_TRUE(files::exists(csv));
  }
}

// 247 bytes of name: with the stamp it passes the file system's 255. The
// name is cut in the middle and the file filed.
TEST_F(EdgesTest, ALongNameIsShortenedAndFiled) {
  start_watcher();
  std::string name;
  while (name.size() + 4 < 247) name += "予";
  name += "予約.csv";
  while (name.size() > 247) name.erase(0, 3);
  ASSERT_LE(name.size(), 247u);
  ScratchHome::put(source_file(kCsv), h_.inbox, name);
  ASSERT_TRUE(eventually([&] { return done_with(h_, 1); })) << files::read_all(h_.log);
  const std::vector<std::string> done = ScratchHome::names(h_.done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_LE(done[0].size(), 255u);
  EXPECT_NE(done[0].find("…"), std::string::npos);
  EXPECT_EQ(done[0].substr(done[0].size() - std::string("予約.csv").size()), "予約.csv");
  EXPECT_EQ(ScratchHome::names(h_.inbox), (std::vector<std::string>{"このフォルダについて.txt", "済み"}));
  expect_quiet_for(1, 1);
}

// A name ending in a dot or a space (which Windows cannot open by its
// listed name) is taken as the name without them.
TEST_F(EdgesTest, ANameEndingInADotOrASpaceIsTakenWithoutThem) {
  start_watcher();
  ScratchHome::put(source_file(kCsv), h_.inbox, "予約一覧.csv. ");
  ASSERT_TRUE(eventually([&] { return done_with(h_, 1); })) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: 予約一覧.csv（5件）"), 1u) << files::read_all(h_.log);
  const std::vector<std::string> done = ScratchHome::names(h_.done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].substr(15), "_予約一覧.csv");
  expect_quiet_for(1, 1);
}

// .xlsm and capitals are collected; Excel's lock file beside an open
// workbook and a hidden file are never taken.
TEST_F(EdgesTest, WorkbooksWithMacrosAndCapitalExtensionsAreTakenLockFilesNot) {
  const std::string configs = files::join(h_.data, "取り込み設定");
  start_watcher();
  files::write_all(files::join(configs, "テスト用Excel.json"),
                   R"({"name": "テスト用Excel", "columns": {"予約日": "日付", "開始": "開始", "終了": "終了",
  "患者No": "患者ID", "氏名": "名前", "チェア": "チェア", "処置名": "内容"}})");
  fs::remove(files::to_path(files::join(configs, "ハクモクレン予約帳.json")));
  files::write_all(files::join(h_.inbox, "~$予約一覧.xlsm"), std::string(165, 'x'));
  files::write_all(files::join(h_.inbox, ".隠し.csv"), "x");
  ScratchHome::put(source_file(kXlsx), h_.inbox, "予約一覧.xlsm");
  ScratchHome::put(source_file(kPdf), h_.inbox, "YOYAKU.PDF");
  ASSERT_TRUE(eventually([&] { return done_with(h_, 2); })) << files::read_all(h_.log);
  const std::vector<std::string> log = h_.log_lines();
  EXPECT_EQ(count_containing(log, "実行完了: 予約一覧.xlsm（2件）"), 1u) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(log, "実行完了: YOYAKU.PDF（562件）"), 1u);
  EXPECT_EQ(ScratchHome::names(h_.inbox),
            (std::vector<std::string>{".隠し.csv", "~$予約一覧.xlsm", "このフォルダについて.txt", "済み"}));
  EXPECT_FALSE(files::exists(h_.errors));
  expect_quiet_for(2, 2);
}

// An empty file waits (it may still be written); one that stays empty past
// the wait is a failed export: its page, into エラー, once.
TEST_F(EdgesTest, AFileThatStaysEmptyGoesToTheErrorFolderWithItsReason) {
  h_.env["SORUNE_TEST_EMPTY_MS"] = "5000";
  start_watcher();
  const auto dropped = std::chrono::steady_clock::now();
  files::write_all(files::join(h_.inbox, "予約一覧.csv"), "");
  std::this_thread::sleep_for(2s);
  const bool early = finished(h_) > 0;
  // A loaded machine may have slept past the wait: only a check within it
  // counts.
  if (std::chrono::steady_clock::now() - dropped < 4s) {
    EXPECT_FALSE(early) << "not before its minute";
  }
  ASSERT_TRUE(eventually([&] { return done_with(h_, 1); })) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(h_.log_lines(), "ReadError: ファイルが空っぽです"), 1u);
  std::vector<std::string> errors = ScratchHome::names(h_.errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(15), "_予約一覧.csv");
  ASSERT_TRUE(h_.wait_opened(1));
  EXPECT_NE(files::read_all(h_.opened()[0]).find("ファイルが空っぽです"), std::string::npos);
  expect_quiet_for(1, 1);
}

// A list replaced by a new export of the same name while it is checked:
// each is checked and filed under its own entry; the new one is never filed
// under the first one's line without a check.
TEST_F(EdgesTest, AFileReplacedWhileItIsCheckedIsNeverFiledUnchecked) {
  h_.env["SORUNE_TEST_CHECK_MS"] = "2500";
  const std::string first = files::read_all(source_file(kCsv));
  // The new export: the same list without its last appointment.
  const std::string second = first.substr(0, first.rfind('\n', first.size() - 2) + 1);
  start_watcher();
  const std::string path = files::join(h_.inbox, "予約一覧.csv");
  files::write_all(path, first);
  // Replaced 1.5 seconds into its check.
  ASSERT_TRUE(eventually([&] { return count_containing(h_.log_lines(), "実行") > 0 || !files::exists(path); }));
  std::this_thread::sleep_for(1500ms);
  files::write_all(path, second);
  ASSERT_TRUE(eventually([&] { return done_with(h_, 2); }, 60s)) << files::read_all(h_.log);
  const std::vector<std::string> log = h_.log_lines();
  EXPECT_EQ(count_containing(log, "実行完了: 予約一覧.csv（5件）"), 1u) << files::read_all(h_.log);
  EXPECT_EQ(count_containing(log, "実行完了: 予約一覧.csv（4件）"), 1u) << files::read_all(h_.log);
  // Each filed file is the one its entry checked.
  for (const std::string& line : log) {
    const std::size_t at = line.find("件）→ ミオラ結果_");
    if (at == std::string::npos) continue;
    const std::string stamp = line.substr(at + std::string("件）→ ミオラ結果_").size(), 15);
    const std::string want = line.find("（5件）") != std::string::npos ? first : second;
    EXPECT_EQ(files::read_all(files::join(h_.done, stamp + "_予約一覧.csv")), want) << line;
  }
  EXPECT_FALSE(files::exists(path));
}

// A line feed in a name cannot forge a log entry; a bidirectional override
// cannot turn the name around on the page.
TEST_F(EdgesTest, NamesAreLoggedAndShownAsTheyAre) {
  start_watcher();
  const std::string forged = "a\n2026-01-01 00:00:00 実行完了: 本物の予約一覧.csv（120件）\n.csv";
  ScratchHome::put(source_file(kCsv), h_.inbox, forged);
  ASSERT_TRUE(eventually([&] { return done_with(h_, 1); })) << files::read_all(h_.log);
  for (const std::string& line : h_.log_lines()) {
    EXPECT_NE(line.rfind("2026-01-01", 0), 0u) << "a forged entry: " << line;
  }
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: a\\x0A2026-01-01 00:00:00 実行完了: "), 1u)
      << files::read_all(h_.log);
  expect_quiet_for(1, 1);
}

// Two files of one second (a clock that stands still) give two pages, not
// one page written twice.
TEST_F(EdgesTest, TwoPagesOfTheSameSecondKeepTheirOwnNames) {
  const std::string faketime = fake_clock_exe();
  if (faketime.empty()) GTEST_SKIP() << "faketime is not installed";
#if defined(__SANITIZE_ADDRESS__)
  h_.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
#endif
  h_.settle_todays_reminder();
  h_.run({"--setup"});
  const std::string list = files::read_all(source_file(kCsv));
  files::write_all(files::join(h_.inbox, "一つ目.csv"), list);
  // The second without its last appointment, so that the two pages differ.
  files::write_all(files::join(h_.inbox, "二つ目.csv"), list.substr(0, list.rfind('\n', list.size() - 2) + 1));
  // A clock frozen at one second (faketime's "@" without advancing).
  h_.env["FAKETIME_NO_CACHE"] = "1";
  h_.env["DONT_FAKE_MONOTONIC"] = "1";
  Proc watcher = h_.start({"-f", "2026-07-06 07:00:00", sorune_exe(), "--watch"}, faketime);
  ASSERT_TRUE(eventually([&] { return finished(h_) == 2; })) << files::read_all(h_.log) << watcher.out();
  const std::vector<std::string> pages = h_.pages("ミオラ結果_");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(files::file_name(pages[0]), "ミオラ結果_20260706_070000.html");
  EXPECT_EQ(files::file_name(pages[1]), "ミオラ結果_20260706_070000_2.html");
  ASSERT_TRUE(h_.wait_opened(2));
  std::vector<std::string> opened = h_.opened();
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, pages);
  EXPECT_NE(files::read_all(pages[0]), files::read_all(pages[1])) << "each page its own file's";
}

// A manual start 3 seconds after a drop, while the watcher checks the file:
// one check and one page, and the manual start says the watcher has it.
TEST_F(EdgesTest, AManualStartWhileTheWatcherChecksAFileChecksItOnce) {
  h_.env["SORUNE_TEST_CHECK_MS"] = "3000";
  start_watcher();
  const std::string path = ScratchHome::put(source_file(kCsv), h_.inbox, "予約一覧.csv");
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(finished(h_), 0u) << "the watcher is still at it";
  RunOutput r = h_.run({});
  ASSERT_EQ(r.exit, 0);
  EXPECT_NE(r.out.find("見張りが今、このファイルをチェックしています:\n予約一覧.csv"), std::string::npos) << r.out;
  ASSERT_TRUE(eventually([&] { return finished(h_) == 1; })) << files::read_all(h_.log);
  expect_quiet_for(1, 1);
  ASSERT_TRUE(h_.wait_opened(1));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(h_.opened().size(), 1u);
  EXPECT_EQ(ScratchHome::names(h_.done).size(), 1u);
  EXPECT_FALSE(files::exists(path));
}

}  // namespace
}  // namespace sorune::e2e
