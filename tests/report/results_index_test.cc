// The list of results as data: what an entry says of a check, where a new
// entry goes, what is dropped, and the data file's round trip.
#include "report/results_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sorune {
namespace {

// Checks how the list of results is built, kept, written and read. Small helpers make a minimal
// record and a filled-in entry, and the tests pass these to checked_entry and add_result. Two
// texts of an entry decide its fate in the list: the stamp places it, and the page says whether it
// replaces an earlier one. The later tests carry a list through results_json and
// results_from_json, first unchanged and then with one value spoilt at a time.
AppointmentRecord on(const std::string& date) {
  AppointmentRecord r;
  r[Field::kDate] = date;
  return r;
}

ResultEntry entry(const std::string& page, const std::string& stamp, std::size_t findings = 0) {
  ResultEntry e;
  e.page = page;
  e.stamp = stamp;
  e.source = "予約一覧.csv";
  e.first_day = "令和8.07.06";
  e.last_day = "令和8.07.13";
  e.records = 10;
  e.findings = findings;
  return e;
}

std::vector<std::string> pages_of(const std::vector<ResultEntry>& entries) {
  std::vector<std::string> out;
  for (const ResultEntry& e : entries) out.push_back(e.page);
  return out;
}

TEST(ResultsIndexTest, AnEntryTellsThePeriodTheRecordsAndTheFindings) {
  // The days come out of order and 07.06 comes twice: the first day is found in the second record,
  // the last day in the first, and the repeated day still counts, giving 4 records.
  const std::vector<AppointmentRecord> recs = {on("令和8.07.13"), on("令和8.07.06"), on("令和8.07.08"),
                                               on("令和8.07.06")};
  // Two of the four are Severity::error(), so errors is 2. The warning and the level made from
  // text add to findings alone.
  const std::vector<Issue> issues = {{Severity::warning(), Category::kStaffMissing, "令和8.07.06 a"},
                                     {Severity::error(), Category::kPatientDoubleBooking, "令和8.07.08 b"},
                                     {Severity::from_text("要確認"), Category::kTreatmentChair, "令和8.07.08 c"},
                                     {Severity::error(), Category::kChairSharing, "令和8.07.13 d"}};
  const ResultEntry e = checked_entry("予約一覧.csv", recs, issues);
  EXPECT_EQ(e.source, "予約一覧.csv");
  EXPECT_FALSE(e.unreadable);
  EXPECT_EQ(e.first_day, "令和8.07.06");
  EXPECT_EQ(e.last_day, "令和8.07.13");
  EXPECT_EQ(e.records, 4u);
  EXPECT_EQ(e.findings, 4u);  // a clinic's own level counts among all findings
  EXPECT_EQ(e.errors, 2u);
  EXPECT_FALSE(e.new_count.has_value());
  EXPECT_FALSE(e.handled_count.has_value());
  EXPECT_TRUE(e.page.empty() && e.stamp.empty()) << "the caller names the page";

  const ResultEntry none = checked_entry("空.csv", {}, {});
  EXPECT_EQ(none.first_day, "");
  EXPECT_EQ(none.findings, 0u);

  // The name holds one control byte, 0x01; in the entry it has become the four visible characters
  // \x01.
  const ResultEntry bad = unreadable_entry("壊れた\x01.pdf");
  EXPECT_TRUE(bad.unreadable);
  EXPECT_EQ(bad.source, "壊れた\\x01.pdf") << "outside text made fit to show";
  EXPECT_EQ(bad.findings, 0u);
}

// Each case starts from an empty list and adds its entries in the order given; only the final
// order is compared. With kept 3, the entry of 20260704 comes in at the front and the one of
// 20260701 is dropped. With kept 2, the entry of 20260701 is older than both already held and does
// not get in.
TEST(ResultsIndexTest, NewestFirstWhateverOrderTheyCome) {
  const struct {
    const char* trace;
    std::vector<ResultEntry> added;  // in the order added
    std::size_t kept;
    std::vector<std::string> want;  // pages, first to last
  } cases[] = {
      {"one", {entry("a.html", "20260706_090000")}, 10, {"a.html"}},
      {"newer goes first",
       {entry("a.html", "20260706_090000"), entry("b.html", "20260707_090000")},
       10,
       {"b.html", "a.html"}},
      {"an older one goes after the newer",
       {entry("b.html", "20260707_090000"), entry("a.html", "20260706_090000"), entry("c.html", "20260706_120000")},
       10,
       {"b.html", "c.html", "a.html"}},
      {"of one second, the one added later first",
       {entry("a.html", "20260706_090000"), entry("a_2.html", "20260706_090000")},
       10,
       {"a_2.html", "a.html"}},
      {"the same page again replaces its entry",
       {entry("a.html", "20260706_090000"), entry("b.html", "20260707_090000"), entry("a.html", "20260708_090000")},
       10,
       {"a.html", "b.html"}},
      {"beyond the bound the oldest go",
       {entry("a.html", "20260701_090000"), entry("b.html", "20260702_090000"), entry("c.html", "20260703_090000"),
        entry("d.html", "20260704_090000")},
       3,
       {"d.html", "c.html", "b.html"}},
      {"an entry older than a full list stays out",
       {entry("b.html", "20260702_090000"), entry("c.html", "20260703_090000"), entry("a.html", "20260701_090000")},
       2,
       {"c.html", "b.html"}},
  };
  for (const auto& c : cases) {
    std::vector<ResultEntry> list;
    for (const ResultEntry& e : c.added) add_result(list, e, c.kept);
    EXPECT_EQ(pages_of(list), c.want) << c.trace;
  }
}

TEST(ResultsIndexTest, AReplacedEntryTakesTheNewValues) {
  std::vector<ResultEntry> list;
  add_result(list, entry("a.html", "20260706_090000", 5));
  // Same page and same stamp, with 7 findings in place of 5 and a count that was unset before. The
  // list must stay at one entry and take over the whole new one, not add up or mix the two.
  ResultEntry again = entry("a.html", "20260706_090000", 7);
  again.new_count = 2;
  add_result(list, again);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], again);
}

TEST(ResultsIndexTest, PagesThatAreGoneAreDropped) {
  std::vector<ResultEntry> list;
  // The four share one stamp, so each goes in before the last: the list stands as d, c, b, a, and
  // c then a is what remains after the drop.
  for (const char* page : {"a.html", "b.html", "c.html", "d.html"}) add_result(list, entry(page, "20260706_090000"));
  const std::set<std::string> present = {"a.html", "c.html"};
  // The caller decides through the predicate whether a page still exists; false drops the entry,
  // and the order of the rest is kept.
  drop_gone(list, [&](const std::string& page) { return present.count(page) > 0; });
  EXPECT_EQ(pages_of(list), (std::vector<std::string>{"c.html", "a.html"}));
  drop_gone(list, [](const std::string&) { return false; });
  EXPECT_TRUE(list.empty());
}

TEST(ResultsIndexTest, TheDataFileReadsBackAsWritten) {
  std::vector<ResultEntry> list;
  add_result(list, entry("ミオラ結果_20260706_090000.html", "20260706_090000", 3));
  ResultEntry counted = entry("ミオラ結果_20260707_090000.html", "20260707_090000", 9);
  counted.errors = 4;
  counted.new_count = 2;
  counted.handled_count = 0;  // known and none: shown as such, not left out
  add_result(list, counted);
  ResultEntry bad = unreadable_entry("x.pdf");
  bad.page = "読み取れませんでした_20260708_090000.html";
  bad.stamp = "20260708_090000";
  add_result(list, bad);
  // Newest first, the list holds the unreadable entry at 0, the counted one at 1 and the plain one
  // at 2, which is why the checks below look at those places.
  const Json doc = results_json(list);
  EXPECT_EQ(results_from_json(doc), list);
  EXPECT_EQ(results_from_json(json::parse(json::dump_line(doc))), list);
  EXPECT_FALSE(doc["results"][2].contains("new_count")) << "absent counts are not written";
  EXPECT_EQ(doc["results"][1]["handled_count"], 0);
}

TEST(ResultsIndexTest, ReadingSkipsWhatItCannotUse) {
  // Taken from results_json itself, so the entry has the shape the reader expects and a copy made
  // by the lambda differs from it in one key only.
  const Json good = results_json({entry("ok.html", "20260706_090000")})["results"][0];
  auto with = [&](const char* key, Json value) {
    Json e = good;
    e[key] = std::move(value);
    return e;
  };
  const struct {
    const char* trace;
    Json item;
  } bad_items[] = {
      {"no object", Json::array({1, 2})},
      {"a page that leaves the folder", with("page", "../ミオラ結果.html")},
      {"a page in a sub-folder", with("page", "sub/ミオラ結果.html")},
      {"no page", with("page", "ミオラ結果.txt")},
      {"a page name that is no UTF-8", with("page", std::string("\xFF.html"))},
      {"no stamp", with("stamp", "2026-07-06 09:00")},
      {"a stamp of full-width digits", with("stamp", "２０２６0706_090000")},
  };
  for (const auto& c : bad_items) {
    // The bad item stands before the good one: reading must pass over it and go on, not stop or
    // give up the whole file.
    const Json doc = {{"results", Json::array({c.item, good})}};
    EXPECT_EQ(pages_of(results_from_json(doc)), std::vector<std::string>{"ok.html"}) << c.trace;
  }
  // A count of the wrong kind is read as unknown (or 0), the entry stays.
  const std::vector<ResultEntry> odd = results_from_json({{"results", Json::array({with("new_count", "3")})}});
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_FALSE(odd[0].new_count.has_value());
  for (const Json& doc : {Json::array(), Json::object(), Json{{"results", "x"}}, Json("results")}) {
    EXPECT_TRUE(results_from_json(doc).empty()) << doc.dump();
  }
  // Out of order in the file: newest first all the same.
  const Json newer = results_json({entry("new.html", "20260709_090000")})["results"][0];
  const Json older = results_json({entry("old.html", "20260701_090000")})["results"][0];
  const Json mixed = {{"results", Json::array({good, older, newer})}};
  EXPECT_EQ(pages_of(results_from_json(mixed)), (std::vector<std::string>{"new.html", "ok.html", "old.html"}));
}

}  // namespace
}  // namespace sorune
