// Checks that follow one another through the real `sorune --watch`: the
// sample clinic's list, then a second export of an overlapping period in
// which one booking moved and one mistake was fixed; the second page marks
// the moved booking's finding 新規 and lists what is gone. And the staff's
// 確認済み marks: a finding marked in 確認済み.json is folded on the next page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "tests/fixtures/vantoza_pdf.h"
#include "tests/shell/e2e/scratch_home.h"

namespace sorune::e2e {
namespace {

// One finding card of a page.
struct Card {
  std::string classes, key, day, cat, body;
  bool is_new = false;
};

std::string between(const std::string& html, std::size_t from, const std::string& end) {
  const std::size_t to = html.find(end, from);
  return html.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::vector<Card> cards_in(const std::string& html) {
  static const text::Regex re("<div class=\"card ([a-z ]+)\" data-key=\"([0-9a-f]{16})\" data-day=\"([^\"]*)\">");
  std::vector<Card> out;
  for (const text::Match& m : re.find_all(html)) {
    const std::string head = between(html, m.end(), "</div>");
    const std::size_t body_at = html.find("<div class=\"card-body\">", m.end());
    const std::size_t cat_at = head.find("<span class=\"cat\">");
    out.push_back({m.str(1), m.str(2), m.str(3),
                   cat_at == std::string::npos ? "" : between(head, cat_at + 18, "</span>"),
                   between(html, body_at + 23, "</div>"), head.find("<span class=\"new\">新規</span>") != std::string::npos});
  }
  return out;
}

// The page's three lists: open cards, handled ones, gone ones.
struct Lists {
  std::vector<Card> open, handled, gone;
};

Lists lists_of(const std::string& page) {
  const std::size_t handled = page.find("<details class=\"handled-list\" id=\"handled-list\">");
  const std::size_t gone = page.find("<details class=\"gone-list\">");
  Lists l;
  l.open = cards_in(page.substr(0, handled));
  if (handled != std::string::npos) l.handled = cards_in(between(page, handled, "</details>"));
  if (gone != std::string::npos) l.gone = cards_in(between(page, gone, "</details>"));
  return l;
}

std::size_t count_if(const std::vector<Card>& cards, const std::function<bool(const Card&)>& pred) {
  return static_cast<std::size_t>(std::count_if(cards.begin(), cards.end(), pred));
}

std::string inner_after(const std::string& page, const std::string& start, const std::string& end) {
  const std::size_t at = page.find(start);
  return at == std::string::npos ? "<missing>" : between(page, at + start.size(), end);
}

// Every count on the page against the list beside it: the counter boxes and
// the day chips against the open cards, the folded lists' numbers against
// their cards.
void expect_counts_match(const std::string& page) {
  const Lists l = lists_of(page);
  const std::string counts = inner_after(page, "<div class=\"counts\">", "</div></div></div>");
  for (const char* cls : {"err", "warn", "note"}) {
    const std::string n = inner_after(counts, std::string("<div class=\"count ") + cls + "\"><div class=\"n\">", "</div>");
    EXPECT_EQ(n, std::to_string(count_if(l.open, [&](const Card& c) { return c.classes == cls; }))) << cls;
  }
  static const text::Regex chip("<button type=\"button\" class=\"dchip [a-z ]+\" data-day=\"([^\"]+)\"[^>]*>.*?<span class=\"dc-n\">(\\d+)件</span>");
  std::size_t chips = 0;
  for (const text::Match& m : chip.find_all(page)) {
    ++chips;
    EXPECT_EQ(m.str(2), std::to_string(count_if(l.open, [&](const Card& c) { return c.day == m.str(1); }))) << m.str(1);
  }
  EXPECT_GT(chips, 0u);
  EXPECT_EQ(inner_after(page, "<summary>確認済み（<span class=\"n\">", "</span>"), std::to_string(l.handled.size()));
  if (!l.gone.empty()) {
    EXPECT_EQ(inner_after(page, "<summary>前回のチェックから解消（", "件）"), std::to_string(l.gone.size()));
  }
  if (page.find("id=\"new-count\"") != std::string::npos) {
    EXPECT_EQ(inner_after(page, "<span id=\"new-count\">", "</span>"),
              std::to_string(count_if(l.open, [](const Card& c) { return c.is_new; })));
  }
}

// The sample list's cells of a row (a plain row or one with loose texts).
Json& cells(Json& row) { return row.is_object() ? row["cells"] : row; }

int start_minutes(const std::string& times) {
  const std::size_t colon = times.find(':');
  return std::stoi(times.substr(0, colon)) * 60 + std::stoi(times.substr(colon + 1, 2));
}

// The sample list exported again for 13 to 18 July, after the staff moved
// 太田 悠真's 12:30 booking on the 14th to 11:30 (same chair, a free hour)
// and entered the missing procedure of 上田 結衣's booking on the 17th.
std::string second_export(const std::string& folder) {
  Json doc = json::parse(files::read_all(source_file("tests/fixtures/sample_clinic/予約一覧_サンプル.json")));
  Json rows = Json::array();
  bool in_period = false;
  for (Json& row : doc["rows"]) {
    in_period = in_period || cells(row)[0] == "令和8.07.13";
    if (in_period) rows.push_back(row);
  }
  for (Json& row : rows) {
    if (cells(row)[4] == "上田　結衣" && cells(row)[1] == "15:30～16:10") cells(row)[12] = "CR充填";
  }
  auto moved = std::find_if(rows.begin(), rows.end(),
                            [](Json& r) { return cells(r)[4] == "太田　悠真" && cells(r)[1] == "12:30～12:55"; });
  EXPECT_NE(moved, rows.end());
  Json row = *moved;
  rows.erase(moved);
  cells(row)[1] = "11:30～11:55";
  // Into its place in time among the 14th's rows, as the printout lists them.
  auto day = std::find_if(rows.begin(), rows.end(), [](Json& r) { return cells(r)[0] == "令和8.07.14"; });
  auto at = day + 1;
  while (at != rows.end() && !cells(*at)[0].get<std::string>().starts_with("令和") &&
         cells(*at)[1].get<std::string>() != "" && start_minutes(cells(*at)[1]) <= start_minutes("11:30")) {
    ++at;
  }
  rows.insert(at, row);
  doc["rows"] = rows;
  doc["period"] = "令和8.07.13～令和8.07.18";
  const std::string path = files::join(folder, "予約一覧_再出力.pdf");
  fixtures::list_pdf(fixtures::list_from_json(doc)).save(path);
  return path;
}

// A scratch home with the sample clinic's settings and its schedule on the
// desktop, as scripts/demo.sh sets it up.
void sample_clinic(ScratchHome& h) {
  ASSERT_EQ(h.run({"--setup"}).exit, 0);
  files::write_all(files::join(h.data, "医院設定.json"),
                   files::read_all(source_file("resources/sample/sorune/医院設定.json")));
  ScratchHome::put(source_file(kShift), h.desktop, "勤務予定表_サンプル.pdf");
}

// "ミオラ結果_20260705_181000.html" -> "7/5 18:10".
std::string time_of_page(const std::string& path) {
  static const text::Regex stamp("ミオラ結果_\\d{4}(\\d\\d)(\\d\\d)_(\\d\\d)(\\d\\d)\\d\\d");
  auto m = stamp.find_all(path);
  if (m.empty()) return "<no stamp>";
  auto unpad = [](std::string s) { return s[0] == '0' ? s.substr(1) : s; };
  return unpad(m[0].str(1)) + "/" + unpad(m[0].str(2)) + " " + m[0].str(3) + ":" + m[0].str(4);
}

TEST(ReviewE2eTest, TheSecondCheckMarksTheMovedBookingNewAndListsWhatIsGone) {
  ScratchHome h;
  h.settle_todays_reminder();
  sample_clinic(h);
  const std::string second = second_export(h.home);
  Proc watcher = h.start({"--watch"});
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }));

  ScratchHome::put(source_file(kPdf), h.inbox, "予約一覧.pdf");
  ASSERT_TRUE(h.wait_opened(1)) << files::read_all(h.log);
  const std::string first_path = h.opened().back();
  const std::string first = files::read_all(first_path);
  EXPECT_NE(first.find("前回のチェックがないため、今回はすべての指摘をそのまま表示しています"), std::string::npos);
  const Lists l1 = lists_of(first);
  EXPECT_GT(l1.open.size(), 40u) << "the sample's findings";
  EXPECT_EQ(count_if(l1.open, [](const Card& c) { return c.is_new; }), 0u);
  EXPECT_TRUE(l1.gone.empty());
  expect_counts_match(first);

  ScratchHome::put(second, h.inbox, "予約一覧_再出力.pdf");
  ASSERT_TRUE(h.wait_opened(2)) << files::read_all(h.log);
  const std::string page = files::read_all(h.opened().back());
  const Lists l2 = lists_of(page);

  std::vector<std::string> fresh;
  for (const Card& c : l2.open) {
    if (c.is_new) fresh.push_back(c.cat + " " + c.body);
  }
  EXPECT_EQ(fresh, std::vector<std::string>{"要注意患者 11:30～11:55 太田　悠真(103529): 要注意フラグあり"});
  std::vector<std::string> gone;
  for (const Card& c : l2.gone) gone.push_back(c.cat + " " + c.body);
  std::sort(gone.begin(), gone.end());
  // The moved booking's finding as it stood before is gone too: the booking
  // it named is no longer there.
  EXPECT_EQ(gone, (std::vector<std::string>{"処置未設定 15:30～16:10 上田　結衣(103473) [Dr2] 処置名が空欄です",
                                            "要注意患者 12:30～12:55 太田　悠真(103529): 要注意フラグあり"}));
  for (const Card& c : l2.gone) EXPECT_NE(c.classes.find("gone"), std::string::npos);
  EXPECT_NE(page.find("新しい指摘 <span id=\"new-count\">1</span>件（前回のチェック " + time_of_page(first_path) + " から）"),
            std::string::npos);
  // The days the first check did not cover (6 to 12 July) are not in the
  // second one, and so nothing of them is gone.
  for (const Card& c : l2.open) EXPECT_GE(c.day, "令和8.07.13") << c.body;
  expect_counts_match(page);
  EXPECT_TRUE(files::exists(files::join(h.data, ".check_history.json")));
}

TEST(ReviewE2eTest, AMarkedFindingIsFoldedOnTheNextPage) {
  const std::string faketime = fake_clock_exe();
  if (faketime.empty()) {
    GTEST_SKIP() << "faketime is not installed (Debian: apt-get install faketime); marks hold only for days from "
                    "today on, and the sample's days are set in July 2026";
  }
  ScratchHome h;
  sample_clinic(h);
  files::write_all(h.state, R"({"remind_2026-07-10": true, "remind_2026-07-11": true})");
#if defined(__SANITIZE_ADDRESS__)
  h.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
#endif
  Proc watcher = h.start({"2026-07-10 09:00:00", sorune_exe(), "--watch"}, faketime);
  ASSERT_TRUE(eventually([&] { return count_containing(h.log_lines(), "監視を開始しました") > 0; }));
  ScratchHome::put(source_file(kPdf), h.inbox, "予約一覧.pdf");
  ASSERT_TRUE(h.wait_opened(1)) << files::read_all(h.log);
  const Lists l1 = lists_of(files::read_all(h.opened().back()));

  // One finding of the 14th marked, and one of the 8th: a day before today,
  // whose mark has done its work.
  auto of_day = [&](const std::string& day) {
    return std::find_if(l1.open.begin(), l1.open.end(), [&](const Card& c) { return c.day == day; });
  };
  ASSERT_NE(of_day("令和8.07.14"), l1.open.end());
  ASSERT_NE(of_day("令和8.07.08"), l1.open.end());
  const Card marked = *of_day("令和8.07.14"), past = *of_day("令和8.07.08");
  const Json marks = {{"version", 1},
                      {"marks", Json::array({
                                    {{"key", marked.key}, {"day", marked.day}, {"reason", "意図した予約です"}, {"at", "2026-07-10"}},
                                    {{"key", past.key}, {"day", past.day}, {"reason", ""}, {"at", "2026-07-07"}},
                                })}};
  files::write_all(files::join(h.data, "確認済み.json"), marks.dump());

  ScratchHome::put(source_file(kPdf), h.inbox, "予約一覧.pdf");
  ASSERT_TRUE(h.wait_opened(2)) << files::read_all(h.log);
  const std::string page = files::read_all(h.opened().back());
  const Lists l2 = lists_of(page);
  ASSERT_EQ(l2.handled.size(), 1u);
  EXPECT_EQ(l2.handled[0].key, marked.key);
  EXPECT_EQ(l2.handled[0].body, marked.body);
  EXPECT_NE(page.find("<div class=\"handled-note\">確認済み 7/10（意図した予約です）</div>"), std::string::npos);
  EXPECT_EQ(l2.open.size(), l1.open.size() - 1);
  EXPECT_EQ(count_if(l2.open, [&](const Card& c) { return c.key == past.key; }), 1u) << "the past day's mark is let go";
  // The same list again: nothing new, nothing gone.
  EXPECT_NE(page.find("新しい指摘 <span id=\"new-count\">0</span>件"), std::string::npos);
  EXPECT_TRUE(l2.gone.empty());
  expect_counts_match(page);
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"sorune-review\">"), std::string::npos);
  EXPECT_NE(page.find("\"today\":\"2026-07-10\""), std::string::npos);

  // A marks file that is no longer one: the next page says so and folds nothing.
  files::write_all(files::join(h.data, "確認済み.json"), "{\"version\": 1, \"marks\": [");
  ScratchHome::put(source_file(kPdf), h.inbox, "予約一覧.pdf");
  ASSERT_TRUE(h.wait_opened(3)) << files::read_all(h.log);
  const std::string third = files::read_all(h.opened().back());
  EXPECT_NE(third.find("確認済みの記録（確認済み.json）を使えませんでした"), std::string::npos);
  EXPECT_EQ(lists_of(third).handled.size(), 0u);
  EXPECT_EQ(lists_of(third).open.size(), l1.open.size());
  EXPECT_EQ(count_containing(h.log_lines(), "確認済み.json を使えません"), 1u) << files::read_all(h.log);
}

}  // namespace
}  // namespace sorune::e2e
