#include "report/unknown_chairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/page_helpers.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::has;

// A list of one booking per chair value given (a value n times over as
// {value, n}).
std::vector<AppointmentRecord> list_of(const std::vector<std::pair<std::string, int>>& chairs) {
  std::vector<AppointmentRecord> recs;
  for (const auto& [chair, n] : chairs) {
    for (int i = 0; i < n; ++i) {
      AppointmentRecord r;
      r[Field::kDate] = "令和8.07.06";
      r[Field::kStart] = "9:00";
      r[Field::kEnd] = "9:30";
      r[Field::kChair] = chair;
      recs.push_back(r);
    }
  }
  return recs;
}

// The defaults know DH1-DH7, Dr1, Dr2 and the rooms カウンセリング1 and 2.
const Settings& defaults() {
  static const Settings s(DEFAULTS());
  return s;
}

TEST(UnknownChairsTest, CountsEveryValueThatIsNoChairAndNoRoomOfTheSettings) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> list;
    std::vector<std::pair<std::string, std::size_t>> unknown;  // in their order
  };
  const std::vector<Case> cases = {
      {"only known chairs and rooms", {{"DH1", 3}, {"Dr2", 1}, {"カウンセリング1", 2}}, {}},
      {"an empty value is unknown", {{"DH1", 2}, {"", 2}}, {{"", 2}}},
      {"most bookings first, then by value", {{"ユニットB", 2}, {"DH1", 1}, {"ユニットA", 2}, {"訪問", 5}},
       {{"訪問", 5}, {"ユニットA", 2}, {"ユニットB", 2}}},
      {"compared exactly: width, case and blanks count", {{"ＤＨ１", 1}, {"dh1", 1}, {"DH1 ", 1}},
       {{"DH1 ", 1}, {"dh1", 1}, {"ＤＨ１", 1}}},
      {"no bookings", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<AppointmentRecord> recs = list_of(c.list);
    const UnknownChairs found = unknown_chairs(recs, defaults());
    std::vector<std::pair<std::string, std::size_t>> got;
    std::size_t sum = 0;
    for (const UnknownChair& u : found.chairs) {
      got.emplace_back(u.chair, u.bookings);
      sum += u.bookings;
    }
    EXPECT_EQ(got, c.unknown);
    EXPECT_EQ(found.unknown, sum);
    EXPECT_EQ(found.total, recs.size());
  }
}

TEST(UnknownChairsTest, ChairsOfTheClinicsOwnSettingsAreKnown) {
  Json merged = DEFAULTS();
  merged["chair_groups"] = Json::parse(R"([{"role": "DH", "chairs": ["ユニットA"]}])");
  merged["counseling_rooms"] = Json::parse(R"(["相談室"])");
  const Settings own(merged);
  const UnknownChairs found = unknown_chairs(list_of({{"ユニットA", 4}, {"相談室", 1}, {"DH1", 2}}), own);
  ASSERT_EQ(found.chairs.size(), 1u);
  EXPECT_EQ(found.chairs[0].chair, "DH1");
  EXPECT_EQ(found.unknown, 2u);
}

// More than 3 unknown bookings and more than 5 % of the list, or every
// booking of the list.
TEST(UnknownChairsTest, ANoticeIsDueWhenTheyAreMoreThanAFew) {
  struct Case {
    std::size_t unknown;
    std::size_t total;
    bool due;
  };
  const std::vector<Case> cases = {
      {0, 0, false},  {0, 50, false},  {1, 1, true},     {3, 3, true},     {3, 4, false},
      {3, 10, false}, {4, 10, true},   {4, 80, false},   {4, 79, true},    {5, 100, false},
      {6, 100, true}, {50, 1000, false}, {51, 1000, true}, {247, 247, true},
  };
  for (const Case& c : cases) {
    UnknownChairs found;
    found.unknown = c.unknown;
    found.total = c.total;
    if (c.unknown) found.chairs.push_back({"x", c.unknown});
    EXPECT_EQ(notice_due(found), c.due) << c.unknown << " of " << c.total;
  }
}

const std::string kPage = "<html><body>\n<h1>結果</h1></body></html>";

TEST(UnknownChairsTest, TheNoticeNamesTheChairsWithTheirBookingsAndLinksBothScreens) {
  const std::vector<AppointmentRecord> recs = list_of({{"ユニット<1>", 6}, {"", 2}, {"DH1", 2}});
  const std::string html = with_unknown_chairs_notice(kPage, unknown_chairs(recs, defaults()), "sorune設定画面.html",
                                                      "file:///x/%E5%8F%96.html");
  EXPECT_EQ(html.find("<html><body>\n<div class=\"notice\""), 0u) << "on top of the page";
  EXPECT_TRUE(has(html, "医院設定にないチェアの予約が 8 件あります（全 10 件中）"));
  EXPECT_TRUE(has(html, "・「ユニット&lt;1&gt;」 6 件<br>・（チェアが空欄） 2 件<br>")) << html;
  EXPECT_FALSE(has(html, "DH1"));
  EXPECT_TRUE(has(html, "「特殊枠」"));
  EXPECT_TRUE(has(html, "<a href=\"sorune設定画面.html\""));
  EXPECT_TRUE(has(html, "<a href=\"file:///x/%E5%8F%96.html\""));
  EXPECT_TRUE(has(html, "取り込み設定画面.html"));

  // A few odd bookings in a long list: the page as it was.
  const std::vector<AppointmentRecord> mostly_known = list_of({{"DH1", 100}, {"訪問", 4}});
  EXPECT_EQ(with_unknown_chairs_notice(kPage, unknown_chairs(mostly_known, defaults()), "a", "b"), kPage);
}

// A name that holds a line break or a control stays on its own line; past
// the listed ones the rest is summed up.
TEST(UnknownChairsTest, ManyOrHostileValuesStayWithinTheirLines) {
  std::vector<std::pair<std::string, int>> list = {{"二行\n目", 20}, {"\xE2\x80\xAE" "逆", 19}};
  for (int i = 0; i < 12; ++i) list.push_back({"U" + std::to_string(10 + i), 18 - i});
  const std::string html =
      with_unknown_chairs_notice(kPage, unknown_chairs(list_of(list), defaults()), "s.html", "i.html");
  EXPECT_TRUE(has(html, "・「二行\\x0A目」 20 件<br>")) << html;
  EXPECT_TRUE(has(html, "・「\\u202E逆」 19 件<br>"));
  // Ten listed: the two above and U10 to U17; U18 to U21 (10 + 9 + 8 + 7).
  EXPECT_TRUE(has(html, "・「U17」 11 件<br>・ほか 4 種類 34 件<br>")) << html;
  EXPECT_FALSE(has(html, "U18"));
}

}  // namespace
}  // namespace sorune
