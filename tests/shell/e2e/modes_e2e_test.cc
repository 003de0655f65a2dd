// The default mode (first run and manual check) and the choice of mode, with
// the real program in scratch home folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "shell/desktop_entry.h"
#include "shell/run_modes.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

namespace fs = std::filesystem;

void set_mtime(const std::string& path, fs::file_time_type t) { fs::last_write_time(files::to_path(path), t); }

bool has_line_with(const ScratchHome& h, const std::string& needle) {
  return count_containing(h.log_lines(), needle) > 0;
}

TEST(FirstRun, CreatesStartsTheWatcherAndOpensTheWelcomePage) {
  ScratchHome h;
  // A list already waiting in a drop folder made by hand is left to the
  // watcher: the first start only greets.
  fs::create_directories(files::to_path(h.inbox));
  ScratchHome::put(source_file(kCsv), h.inbox, "待っていた一覧.csv");

  RunOutput r = h.run({});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(h.wait_opened(1));
  EXPECT_EQ(h.opened()[0], files::join(h.data, "ようこそ.html"));
  EXPECT_TRUE(files::exists(files::join(h.data, "医院設定.json")));

  // The watcher started in the background takes the waiting file.
  ASSERT_TRUE(eventually([&] { return has_line_with(h, "実行完了: 待っていた一覧.csv（5件）"); }))
      << files::read_all(h.log);
  const std::vector<std::string> log = h.log_lines();
  // The folder made by hand (0755 under the usual umask) was narrowed to
  // its user first, and said so; the waiting list itself is narrowed when
  // it is filed.
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[0].find("本人だけが開けるようにしました: フォルダ " + h.inbox), std::string::npos) << log[0];
  EXPECT_EQ(log[0].find("ファイル"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("監視を開始しました（取り込みフォルダ: " + h.inbox + "）"), std::string::npos) << log[1];
  ASSERT_TRUE(h.wait_opened(2));
  EXPECT_EQ(h.opened()[1], h.pages("ミオラ結果_").at(0));
  EXPECT_EQ(h.live_processes().size(), 1u);

  // A later start with the settings file deleted is a repair: it starts a
  // watcher again (which ends at once, one runs already) and greets again
  // instead of checking.
  fs::remove(files::to_path(files::join(h.data, "医院設定.json")));
  ScratchHome::put(source_file(kCsv), h.inbox, "次の一覧.csv");
  r = h.run({});
  ASSERT_EQ(r.exit, 0);
  ASSERT_TRUE(h.wait_opened(3));
  EXPECT_EQ(h.opened()[2], files::join(h.data, "ようこそ.html"));
  EXPECT_TRUE(eventually([&] { return has_line_with(h, "実行完了: 次の一覧.csv"); }));
  EXPECT_TRUE(eventually([&] { return h.live_processes().size() == 1; }, 5s));
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始しました"), 1u);
}

TEST(FirstRun, WithoutAWelcomePageShowsTheReadyNotice) {
  // The program copied into a folder of its own, with a bundle that ships
  // no pages: it finds the bundle through SORUNE_BUNDLE_DIR.
  ScratchHome h;
  test_util::TempDir install;
  const std::string exe = install.sub("sorune");
  fs::copy_file(files::to_path(sorune_exe()), files::to_path(exe));
  const std::string shipped = install.sub("bundle");
  fs::create_directories(files::to_path(files::join(shipped, "取り込み設定")));
  ScratchHome::put(source_file("resources/取り込み設定/ハクモクレン予約帳.json"), files::join(shipped, "取り込み設定"),
                   "ハクモクレン予約帳.json");
  h.env["SORUNE_BUNDLE_DIR"] = shipped;
  h.settle_todays_reminder();

  RunOutput r = h.run({}, 30s, exe);
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, ready_notice({"医院設定.json", "取り込み設定フォルダ", "自動起動の登録", "デスクトップの「rovuzu」"}) + "\n");
  // A bundle without the mascot: entries without an icon, starting the copy.
  const std::string launcher = files::read_all(files::join(h.desktop, "rovuzu.desktop"));
  EXPECT_EQ(launcher, launcher_entry_text(files::from_path(fs::canonical(files::to_path(exe))), ""));
  EXPECT_EQ(ScratchHome::names(files::join(h.data, "取り込み設定")),
            std::vector<std::string>{"ハクモクレン予約帳.json"});
  EXPECT_FALSE(files::exists(files::join(h.data, "ようこそ.html")));
  // The watcher runs from the same copy.
  ASSERT_TRUE(eventually([&] { return has_line_with(h, "監視を開始しました"); }));
  EXPECT_TRUE(h.opened().empty());
}

class ManualCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(h_.run({"--setup"}).exit, 0); }
  // Removes the files a case left in the drop folder (not its folders or readme).
  void clear_inbox() {
    for (const std::string& name : ScratchHome::names(h_.inbox)) {
      const std::string path = files::join(h_.inbox, name);
      if (!files::is_dir(path) && name != "このフォルダについて.txt") fs::remove(files::to_path(path));
    }
  }
  ScratchHome h_;
};

TEST_F(ManualCheck, WithNothingToCheckShowsTheNoticeThenOpensTheFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"empty drop folder", {}},
      // Excel's lock file beside an open workbook is no export either.
      {"only files of other kinds", {"メモ.txt", "一覧.csv.bak", "~$一覧.xlsx"}},
      {"hidden files", {".一覧.csv", ".~lock.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_inbox();
    for (const std::string& name : c.names) ScratchHome::put(source_file(kCsv), h_.inbox, name);
    const std::size_t opened_before = h_.opened().size();
    RunOutput r = h_.run({});
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, no_file_notice(h_.inbox) + "\n");
    ASSERT_TRUE(h_.wait_opened(opened_before + 1));
    EXPECT_EQ(h_.opened().back(), h_.inbox);
    for (const std::string& name : c.names) {
      EXPECT_TRUE(files::exists(files::join(h_.inbox, name))) << name;
    }
  }
  EXPECT_FALSE(files::exists(h_.log));
}

TEST_F(ManualCheck, TakesTheNewestFileAtOnceCsvFirstAmongEqualTimes) {
  const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> files;  // name, age in minutes
    std::string want;
  };
  const std::vector<Case> cases = {
      {"CSV and PDF of equal time", {{"b.pdf", 0}, {"a.csv", 0}}, "a.csv"},
      {"Excel and PDF of equal time", {{"b.pdf", 0}, {"c.xlsx", 0}}, "c.xlsx"},
      {"the newer PDF wins over an older CSV", {{"a.csv", 5}, {"b.pdf", 0}}, "b.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_inbox();
    for (const auto& [name, age] : c.files) {
      const std::string& src = name.ends_with(".csv") ? kCsv : name.ends_with(".xlsx") ? kXlsx : kPdf;
      set_mtime(ScratchHome::put(source_file(src), h_.inbox, name), t0 - std::chrono::minutes(age));
    }
    auto moved = [&] { return ScratchHome::names(h_.done).size() + ScratchHome::names(h_.errors).size(); };
    const std::size_t moved_before = moved();
    const std::size_t opened_before = h_.opened().size();
    RunOutput r = h_.run({});
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(files::exists(files::join(h_.inbox, c.want)));
    for (const auto& [name, age] : c.files) {
      if (name != c.want) {
        EXPECT_TRUE(files::exists(files::join(h_.inbox, name))) << name;
      }
    }
    EXPECT_EQ(moved(), moved_before + 1);
    ASSERT_TRUE(h_.wait_opened(opened_before + 1));
    const std::string page = files::file_name(h_.opened().back());
    EXPECT_EQ(page.rfind(c.want == "c.xlsx" ? "読み取れませんでした_" : "ミオラ結果_", 0), 0u) << page
        << "the Excel fixture has other columns than the shipped configuration";
  }
  // One log entry per check, nothing from a watcher (none runs).
  EXPECT_EQ(count_containing(h_.log_lines(), "監視を開始しました"), 0u);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: a.csv（5件）"), 1u);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: b.pdf（562件）"), 1u);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行エラー: " + files::join(h_.inbox, "c.xlsx")), 1u);
}

// Files named on the command line: a list dragged onto the program.
TEST_F(ManualCheck, NamedFilesAreCheckedWhereTheyLieAndNeverMoved) {
  test_util::TempDir elsewhere;
  const std::string list = ScratchHome::put(source_file(kCsv), elsewhere.str(), "持ってきた一覧.csv");
  const std::string broken = elsewhere.sub("壊れた.pdf");
  files::write_all(broken, "%PDF-1.7\nこれはPDFではありません\n");
  // A file waiting in the drop folder is not the one asked for: it stays.
  ScratchHome::put(source_file(kPdf), h_.inbox, "待っている一覧.pdf");
  const std::string list_bytes = files::read_all(list);

  RunOutput r = h_.run({list, broken});
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(h_.wait_opened(2));
  ASSERT_EQ(h_.pages("ミオラ結果_").size(), 1u);
  ASSERT_EQ(h_.pages("読み取れませんでした_").size(), 1u);
  // Each page opened once; the order of the two tabs is the browser
  // launcher's (each opening runs detached), so it is not asserted.
  std::vector<std::string> opened = h_.opened();
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> pages{h_.pages("ミオラ結果_")[0], h_.pages("読み取れませんでした_")[0]};
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(opened, pages);
  // Neither file moved, nor anything else; the page says where the broken one is.
  EXPECT_EQ(files::read_all(list), list_bytes);
  EXPECT_TRUE(files::exists(broken));
  EXPECT_TRUE(ScratchHome::names(h_.done).empty());
  EXPECT_TRUE(ScratchHome::names(h_.errors).empty());
  EXPECT_TRUE(files::exists(files::join(h_.inbox, "待っている一覧.pdf")));
  const std::string error_page = files::read_all(h_.pages("読み取れませんでした_")[0]);
  EXPECT_NE(error_page.find("元の場所のままです"), std::string::npos);
  EXPECT_NE(error_page.find(elsewhere.str()), std::string::npos);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行完了: " + list + "（5件、元の場所のまま）"), 1u);
  EXPECT_EQ(count_containing(h_.log_lines(), "実行エラー: " + broken), 1u);

  // A file named in the drop folder is filed as the manual check files it.
  RunOutput in_inbox = h_.run({files::join(h_.inbox, "待っている一覧.pdf")});
  ASSERT_EQ(in_inbox.exit, 0);
  ASSERT_TRUE(h_.wait_opened(3));
  EXPECT_FALSE(files::exists(files::join(h_.inbox, "待っている一覧.pdf")));
  EXPECT_EQ(ScratchHome::names(h_.done).size(), 1u);
}

TEST_F(ManualCheck, NamedFilesThatCannotBeCheckedAreToldInOneNotice) {
  test_util::TempDir elsewhere;
  const std::string memo = elsewhere.sub("メモ.txt");
  files::write_all(memo, "メモ\n");
  std::vector<std::string> args = {elsewhere.sub("ない.csv"), memo, elsewhere.str()};
  // Past the limit: only the first ten lists are checked.
  for (std::size_t i = 0; i < NAMED_FILES_LIMIT + 2; ++i) {
    args.push_back(ScratchHome::put(source_file(kCsv), elsewhere.str(), "一覧" + std::to_string(i) + ".csv"));
  }
  RunOutput r = h_.run(args, 120s);
  ASSERT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, named_files_notice({elsewhere.sub("ない.csv"), elsewhere.str()}, {"メモ.txt"}, 2) + "\n");
  EXPECT_NE(r.out.find("一度にチェックできるのは 10 ファイルまでです。残りの 2 ファイル"), std::string::npos) << r.out;
  EXPECT_TRUE(h_.wait_opened(NAMED_FILES_LIMIT));
  EXPECT_EQ(h_.pages("ミオラ結果_").size(), NAMED_FILES_LIMIT);
  EXPECT_EQ(h_.pages("読み取れませんでした_").size(), 0u);
  EXPECT_EQ(count_containing(h_.log_lines(), "チェックしなかったもの: 見つからない 2 件、種類が違う 1 件、上限を超えた 2 件"), 1u);
}

TEST(ModeChoice, TheWatcherOptionInAnyCaseAndBeforeSetup) {
  struct Case {
    std::vector<std::string> args;
    bool watcher;
  };
  const std::vector<Case> cases = {
      {{"--WATCH"}, true},
      {{"--setup", "--watch"}, true},
      {{"--Watch", "extra"}, true},
      {{"--watchx"}, false},
      {{"-w"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ScratchHome h;
    ASSERT_EQ(h.run({"--setup"}).exit, 0);
    Proc p = h.start(c.args);
    if (c.watcher) {
      EXPECT_TRUE(eventually([&] { return has_line_with(h, "監視を開始しました"); }));
      EXPECT_TRUE(p.running());
    } else {
      // The default mode: a manual check of the empty drop folder.
      EXPECT_EQ(p.wait(30s), 0);
      EXPECT_EQ(p.out(), no_file_notice(h.inbox) + "\n");
      EXPECT_FALSE(files::exists(h.log));
    }
  }
}

TEST(ModeChoice, ASecondWatcherEndsAtOnceWithoutALogEntry) {
  ScratchHome h;
  Proc first = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return has_line_with(h, "監視を開始しました"); }));
  RunOutput second = h.run({"--watch"}, 10s);
  EXPECT_EQ(second.exit, 0);
  EXPECT_EQ(second.out, "");
  EXPECT_TRUE(first.running());
  EXPECT_EQ(count_containing(h.log_lines(), "監視を開始しました"), 1u);
}

TEST(ModeChoice, HelpAndVersionAnswerAndDoNothingElse) {
  ScratchHome h;
  // A clean home with a list already waiting in a drop folder made by hand:
  // neither the first-run path nor the check may run.
  fs::create_directories(files::to_path(h.inbox));
  ScratchHome::put(source_file(kCsv), h.inbox, "待っている一覧.csv");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"--help"}, usage_text() + "\n"},
      {{"-h"}, usage_text() + "\n"},
      {{"--watch", "--HELP"}, usage_text() + "\n"},
      {{"--version"}, version_text() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunOutput r = h.run(c.args, 10s);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_NE(usage_text().find("--watch"), std::string::npos);
  EXPECT_FALSE(files::exists(h.data));
  EXPECT_EQ(ScratchHome::names(h.inbox), std::vector<std::string>{"待っている一覧.csv"});
  EXPECT_TRUE(h.live_processes().empty());
  EXPECT_TRUE(h.opened().empty());
}

}  // namespace
}  // namespace sorune::e2e
