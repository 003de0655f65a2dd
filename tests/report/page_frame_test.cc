// The frame every page is built in: the same head for every page, one style
// sheet of the page's parts in their order, the title as text.
#include "report/page_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "report/page_notice.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::count;
using probe::inner;

TEST(PageFrameTest, HeadStyleAndBodyInTheirPlaces) {
  const std::string html = page_html("🦷 ミオラ 7/4（土）", {".a{x:1}", "\n.b{y:2}\n"}, "<p>本文</p>\n");
  // The sheets are joined with nothing added: the line end after the first is the one the second
  // begins with.
  EXPECT_EQ(html,
            "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
            "<title>🦷 ミオラ 7/4（土）</title>\n<style>.a{x:1}\n.b{y:2}\n</style>\n</head>\n<body>\n"
            "<p>本文</p>\n</body>\n</html>\n");
  // A page put together from page_start, a body and PAGE_END must equal the one page_html makes,
  // or pages built in pieces would differ from the rest.
  EXPECT_EQ(page_start("t", {".a{}"}) + "<p></p>" + std::string(PAGE_END), page_html("t", {".a{}"}, "<p></p>"));
}

TEST(PageFrameTest, TheTitleIsTextAndStylesMayBeNone) {
  const struct {
    const char* title;
    const char* shown;
  } cases[] = {
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"", ""},
      {"sorune ｜ 結果の一覧", "sorune ｜ 結果の一覧"},
  };
  for (const auto& c : cases) {
    const std::string html = page_html(c.title, {}, "");
    EXPECT_EQ(inner(html, "<title>"), c.shown) << c.title;
    EXPECT_EQ(count(html, "<style>"), 1u) << c.title;
    // inner returns "<missing>" when there is no such element, so an empty text proves that the
    // element is there with nothing in it.
    EXPECT_EQ(inner(html, "<style>"), "") << c.title;
  }
}

TEST(PageFrameTest, ANoticeGoesRightAfterTheBodyTag) {
  const std::string html = with_notice(page_html("t", {}, "<div class=\"wrap\"></div>\n"), "題", "本文");
  // The body tag and its line end are 7 characters. If neither search found anything, npos + 7
  // would wrap to 6 and the comparison would still fail.
  EXPECT_EQ(html.find("<div class=\"notice\""), html.find("<body>\n") + 7);
}

}  // namespace
}  // namespace sorune
