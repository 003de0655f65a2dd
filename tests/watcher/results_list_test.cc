// The list of results in the data folder: its data file and page after each
// check, pages deleted by hand, a damaged data file, a list that cannot be
// written, and writers at once.
#include "watcher/results_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "report/results_page.h"
#include "tests/report/html_probe.h"
#include "tests/watcher/watch_fixture.h"
#include "watcher/drop_folder.h"

namespace sorune {
namespace {

namespace fs = std::filesystem;
using probe::has;

// Each test lists pages through list_result or refresh_results_list and then reads both outputs
// back from disk: the data file through listed(), the page for the staff through index_page(). The
// two are written separately, so one being right does not prove the other.
class ResultsListTest : public test_util::WatchFixture {
 protected:
  void SetUp() override {
    WatchFixture::SetUp();
    // The tests put pages, a damaged data file or a folder in here before the first call that
    // would list anything, so the folder has to exist by then.
    fs::create_directories(files::to_path(data()));
  }
  // A page in the data folder, as a check leaves it.
  std::string page(const std::string& name) {
    const std::string path = files::join(data(), name);
    // The file has to really exist, since an entry whose page is gone drops out of the list. The
    // fixed text lets a test see that the page was left alone.
    files::write_all(path, "<p>page</p>");
    return path;
  }
  // Page and stamp stay unset here: list_result fills them in from the path and the stamp it is
  // given, which the checks on listed() rely on.
  static ResultEntry with_findings(std::size_t n) {
    ResultEntry e;
    e.source = "予約一覧.csv";
    e.first_day = "令和8.07.06";
    e.last_day = "令和8.07.13";
    e.findings = n;
    return e;
  }
  // Parsed anew from disk on every call, so a test sees what was saved and not a copy in memory. A
  // missing data file fails the test that asks.
  std::vector<ResultEntry> listed() const {
    return results_from_json(json::parse(files::read_all(files::join(data(), std::string(RESULTS_DATA_NAME)))));
  }
  std::vector<std::string> listed_pages() const {
    std::vector<std::string> out;
    for (const ResultEntry& e : listed()) out.push_back(e.page);
    return out;
  }
  std::string index_page() const { return files::read_all(files::join(data(), std::string(RESULTS_INDEX_PAGE))); }
};

TEST_F(ResultsListTest, EachCheckIsListedNewestFirstAndDeletedPagesGo) {
  list_result(page("ミオラ結果_20260706_090000.html"), "20260706_090000", with_findings(3));
  list_result(page("読み取れませんでした_20260706_100000.html"), "20260706_100000", unreadable_entry("x.pdf"));
  list_result(page("ミオラ結果_20260707_090000.html"), "20260707_090000", with_findings(5));
  EXPECT_EQ(listed_pages(), (std::vector<std::string>{"ミオラ結果_20260707_090000.html",
                                                     "読み取れませんでした_20260706_100000.html",
                                                     "ミオラ結果_20260706_090000.html"}));
  EXPECT_EQ(listed()[0].findings, 5u);
  EXPECT_EQ(listed()[0].stamp, "20260707_090000");
  const std::string html = index_page();
  // A smaller offset means higher up on the page. If the newer name were missing, find would give
  // npos, the largest value, and this would fail.
  EXPECT_LT(html.find("ミオラ結果_20260707_090000.html"), html.find("ミオラ結果_20260706_090000.html"));
  EXPECT_TRUE(has(html, "指摘 5件"));
  EXPECT_TRUE(has(html, "指摘 3件"));

  // Deleted by hand: gone from the list at the next check, or when the
  // watcher starts.
  fs::remove(files::to_path(files::join(data(), "ミオラ結果_20260706_090000.html")));
  // Three entries, less the one whose page was removed, plus this one: three again.
  list_result(page("ミオラ結果_20260708_090000.html"), "20260708_090000", with_findings(0));
  EXPECT_EQ(listed_pages(), (std::vector<std::string>{"ミオラ結果_20260708_090000.html",
                                                     "ミオラ結果_20260707_090000.html",
                                                     "読み取れませんでした_20260706_100000.html"}));
  fs::remove(files::to_path(files::join(data(), "ミオラ結果_20260707_090000.html")));
  // A refresh adds no entry of its own; it only drops those without a page, leaving two.
  refresh_results_list();
  EXPECT_EQ(listed_pages(), (std::vector<std::string>{"ミオラ結果_20260708_090000.html",
                                                     "読み取れませんでした_20260706_100000.html"}));
  EXPECT_FALSE(has(index_page(), "ミオラ結果_20260707_090000.html"));
  EXPECT_EQ(log_text(), "") << "nothing went wrong";
}

TEST_F(ResultsListTest, BeforeAnyCheckThePageSaysSo) {
  refresh_results_list();
  // With nothing listed yet, the refresh still writes a data file holding an empty list; without
  // it listed() could not read anything.
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(has(index_page(), "まだチェックの結果はありません。"));
  // Searching backwards from position 0 can match only at the very start, so the byte order mark
  // has to be the first thing in the file.
  EXPECT_EQ(index_page().rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u) << "a page file like the others";
}

TEST_F(ResultsListTest, ADamagedDataFileIsLoggedAndStartedAfresh) {
  // The array is never closed, so the text does not parse as JSON.
  files::write_all(files::join(data(), std::string(RESULTS_DATA_NAME)), "{\"results\": [");
  list_result(page("ミオラ結果_20260707_090000.html"), "20260707_090000", with_findings(1));
  EXPECT_EQ(listed_pages(), std::vector<std::string>{"ミオラ結果_20260707_090000.html"});
  EXPECT_TRUE(has(log_text(), "結果の一覧のデータを読めないため、作り直します: ")) << log_text();
}

TEST_F(ResultsListTest, AListThatCannotBeWrittenIsLoggedAndTheCheckGoesOn) {
  // A folder where the page would go.
  fs::create_directories(files::to_path(files::join(data(), std::string(RESULTS_INDEX_PAGE))));
  const std::string kept = page("ミオラ結果_20260707_090000.html");
  // The check's own page is already written by now, so trouble with the list must not reach the
  // caller as an exception.
  EXPECT_NO_THROW(list_result(kept, "20260707_090000", with_findings(1)));
  EXPECT_TRUE(has(log_text(), "結果の一覧を書き直せませんでした:")) << log_text();
  EXPECT_EQ(files::read_all(kept), "<p>page</p>");
  EXPECT_NO_THROW(refresh_results_list());
}

TEST_F(ResultsListTest, WritersAtOnceLoseNoEntry) {
  // The watcher and a manual check list their pages at the same moment: the
  // lock gives each its turn at the file as the other left it.
  constexpr int kWriters = 4, kEach = 8;
  std::vector<std::string> paths;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kEach; ++i) {
      // Counting seconds from 10 keeps them at two digits, so every stamp has the same length: w =
      // 0, i = 0 gives 20260701_090010, and w = 3, i = 7 gives 20260704_090017.
      paths.push_back(page("ミオラ結果_2026070" + std::to_string(w + 1) + "_0900" + std::to_string(10 + i) + ".html"));
    }
  }
  // The pages are all made before any thread starts, so paths no longer changes while the threads
  // read it.
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        const std::string& path = paths[static_cast<std::size_t>(w * kEach + i)];
        const std::string name = files::file_name(path);
        // The stamp is the 15 characters after the first underscore: eight digits, an underscore
        // and six digits.
        list_result(path, name.substr(name.find('_') + 1, 15), with_findings(1));
      }
    });
  }
  for (std::thread& t : writers) t.join();
  // 4 writers with 8 pages each make 32 entries. A writer saving over a list it had read before
  // another's save would leave fewer.
  EXPECT_EQ(listed().size(), static_cast<std::size_t>(kWriters * kEach));
  EXPECT_EQ(log_text(), "");
}

}  // namespace
}  // namespace sorune
