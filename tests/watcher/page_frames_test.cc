// Every page sorune writes is built in the one page frame: the same head,
// one style sheet, the body where a notice can find it, the same end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "report/error_page.h"
#include "report/page_frame.h"
#include "report/report_html.h"
#include "report/results_page.h"
#include "settings/sorune_settings.h"
#include "tests/report/html_probe.h"
#include "watcher/held_notice.h"
#include "watcher/reminder_page.h"

namespace sorune {
namespace {

using probe::count;
using probe::inner;

TEST(PageFramesTest, EveryPageHasTheOneFrame) {
  const Settings settings(DEFAULTS());
  const std::chrono::year_month_day july7{std::chrono::year{2026}, std::chrono::month{7}, std::chrono::day{7}};
  ReadFailure failure;
  failure.trace = "trace\n";
  const struct {
    const char* page;
    std::string html;
    std::string title;
  } pages[] = {
      {"result page", render_html({}, {}, {}, nullptr, nullptr, "a.csv", "", true, &settings), "🦷 ミオラ —"},
      {"unreadable-file page", render_error_html("a.csv", failure, "/x/エラー"), "sorune ｜ 読み取れませんでした"},
      {"held-file notice", held_notice_html("a.xlsx", "/x/sorune_取込"), "sorune ｜ ファイルが開かれたままです"},
      {"reminder", reminder_html(july7, "1週間先まで", july7, "まいにちのチェック"), "🔔 ミオラタイム"},
      {"list of results", results_index_html({}), "sorune ｜ 結果の一覧"},
  };
  // The frame's own text before the title and after the style sheet.
  const std::string frame = page_html("", {}, "");
  const std::string head = frame.substr(0, frame.find("<title>"));
  const std::string body = "</style>\n</head>\n<body>\n";
  for (const auto& p : pages) {
    EXPECT_EQ(p.html.rfind(head, 0), 0u) << p.page;
    EXPECT_EQ(inner(p.html, "<title>"), p.title) << p.page;
    EXPECT_EQ(count(p.html, "<!DOCTYPE html>"), 1u) << p.page;
    EXPECT_EQ(count(p.html, "<head>"), 1u) << p.page;
    EXPECT_EQ(count(p.html, "<style>"), 1u) << p.page << ": one style sheet";
    EXPECT_EQ(count(p.html, body), 1u) << p.page;
    EXPECT_EQ(p.html.find("</title>\n<style>"), p.html.find("</title>")) << p.page;
    const std::string_view end = PAGE_END;
    ASSERT_GE(p.html.size(), end.size()) << p.page;
    EXPECT_EQ(p.html.substr(p.html.size() - end.size()), end) << p.page;
    EXPECT_EQ(p.html.find('\r'), std::string::npos) << p.page << ": line ends are the page file's business";
  }
}

}  // namespace
}  // namespace sorune
