/*
 * Renders result pages from small hand-made records, findings and information blocks, and checks
 * the banner, counters, cards, dashboard, reference blocks and footer. The probe helpers cut
 * single elements out of the markup, and cards_of turns the finding cards back into plain structs,
 * so a failure shows the text that differs. Several tests share mixed_issues, whose order and
 * number of findings their expected values depend on. The order of the cards is also held against
 * the text report, which must list the same findings alike.
 */
#include "report/report_html.h"

#include <gtest/gtest.h>

#include "check/text_report.h"
#include "common/text.h"
#include "report/dashboard.h"
#include "report/page_helpers.h"
#include "tests/report/html_probe.h"

namespace sorune {
namespace {

using probe::has;
using probe::inner;
using probe::inner_all;

// Only the day varies between these records; the page's period and number of bookings come from
// them.
AppointmentRecord on(const std::string& date) {
  AppointmentRecord r;
  r[Field::kDate] = date;
  r[Field::kStart] = "9:00";
  r[Field::kEnd] = "9:30";
  return r;
}

// The clinic's name is printed at the start of the footer, so a test can pass one with markup
// characters to check the escaping there.
Settings clinic(const std::string& name = "ほるたか歯科医院") {
  Json m = DEFAULTS();
  m["clinic_name"] = name;
  return Settings(m);
}

// A finding as the engine makes it: the message begins with its day.
Issue dated(Severity level, Category category, const std::string& day, const std::string& rest) {
  // The day goes in twice, at the front of the message and as a field of its own. The page needs
  // both: the field gives the badge, and the same text is then cut from the front of the message.
  return {std::move(level), category, day + " " + rest, day};
}

// Findings of every level in engine order, hostile text included.
std::vector<Issue> mixed_issues() {
  // Two errors, two warnings, two notes and one finding of a level outside those three, seven in
  // all. The finding made without dated() has no day and so gets no badge. Errors stand behind
  // notes and warnings here, so a page that did not sort would be noticed.
  return {
      dated(Severity::note(), Category::kCautionPatient, "令和8.07.01", "9:00～9:30 <script>alert('x')</script>(1): 要注意フラグあり"),
      dated(Severity::from_text("要相談"), Category::kStaffDoubleBooking, "令和8.07.01", "田中 & 佐藤 \"重複\""),
      dated(Severity::warning(), Category::kUnderstaffed, "令和8.07.04", "DH が足りません\n  10:00～10:15 DH 1人\n  10:15～10:30 DH 1人"),
      dated(Severity::error(), Category::kChairSharing, "令和8.07.04", "[DH1] 山田(1) と 佐藤(2)"),
      {Severity::warning(), Category::kOutsideHours, "日付で始まらない <b>メッセージ</b>"},
      dated(Severity::error(), Category::kTimeReversed, "令和8.07.31", "山田(1): 10:00～9:30 終了が開始より前です"),
      dated(Severity::note(), Category::kCautionPatient, "令和8.07.31", "9:00～9:30 鈴木(3): 要注意フラグあり"),
  };
}

// The texts are kept as they stand in the markup, still escaped. An empty date means that the card
// has no badge.
struct Card {
  std::string cls, emoji, cat, date, level, body;
};

// Reads the cards back in page order. Each match gives the level class and the place where the
// card starts; inner then takes the first element of a kind from there on, which is the card's own
// as long as the card has one.
std::vector<Card> cards_of(const std::string& html) {
  std::vector<Card> out;
  static const text::Regex card_re("<div class=\"card ([a-z]+)\" data-day=\"[^\"]*\">");
  for (const text::Match& m : card_re.find_all(html)) {
    std::string el = html.substr(m.begin());
    std::string head = inner(el, "<div class=\"card-head\">");
    // Searched in this card's head alone, so a card without a badge cannot pick up the badge of
    // the next card.
    auto dates = inner_all(head, "<span class=\"date\">");
    // The level's element is looked up with the class of the card itself, so a card whose two
    // classes disagree would show "<missing>" as its level.
    out.push_back({m.str(1), inner(head, "<span class=\"emoji\">"), inner(head, "<span class=\"cat\">"),
                   dates.empty() ? "" : dates.front(), inner(head, "<span class=\"lv lv-" + m.str(1) + "\">"),
                   inner(el, "<div class=\"card-body\">")});
  }
  return out;
}

TEST(RenderHtmlTest, CardsSortedStablyByLevelWithBadgesAndEscapedText) {
  Settings s = clinic();
  // The arguments after the findings are the information blocks, the shift schedule, the day
  // statistics, the names of the appointment list and of the shift file, the flag for an automatic
  // run, and the settings.
  std::string html = render_html({on("令和8.07.01")}, mixed_issues(), {}, nullptr, nullptr, "", "", false, &s);
  std::vector<Card> cards = cards_of(html);
  ASSERT_EQ(cards.size(), 7u);
  // Errors, then warnings, then notes, then the other level, each in the order they came in. The
  // finding of the other level came second and goes last, although its card shares the class
  // "note".
  const std::vector<std::vector<std::string>> expected = {
      {"err", "🪑", "チェア相乗り", "7/4（土）", "エラー", "[DH1] 山田(1) と 佐藤(2)"},
      {"err", "⏰", "時間異常", "7/31（金）", "エラー", "山田(1): 10:00～9:30 終了が開始より前です"},
      {"warn", "🆘", "人手不足の時間帯", "7/4（土）", "警告",
       "DH が足りません<br>  10:00～10:15 DH 1人<br>  10:15～10:30 DH 1人"},
      {"warn", "🌙", "診療時間外", "", "警告", "日付で始まらない &lt;b&gt;メッセージ&lt;/b&gt;"},
      {"note", "⚠️", "要注意患者", "7/1（水）", "注意",
       "9:00～9:30 &lt;script&gt;alert(&#x27;x&#x27;)&lt;/script&gt;(1): 要注意フラグあり"},
      {"note", "⚠️", "要注意患者", "7/31（金）", "注意", "9:00～9:30 鈴木(3): 要注意フラグあり"},
      {"note", "🙋", "担当者ダブルブッキング", "7/1（水）", "要相談", "田中 &amp; 佐藤 &quot;重複&quot;"},
  };
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card& c = cards[i];
    // Compared as one list, so a failure prints all six texts of the card together.
    EXPECT_EQ((std::vector<std::string>{c.cls, c.emoji, c.cat, c.date, c.level, c.body}), expected[i]) << "card " << i;
  }
  // A card without a date has no badge element at all.
  EXPECT_EQ(probe::count(html, "<span class=\"date\">"), 6u);
  // The name in the first finding holds a script tag and the undated message a bold tag; neither
  // may reach the page as markup.
  EXPECT_FALSE(has(html, "<script>alert"));
  EXPECT_FALSE(has(html, "<b>メッセージ"));
}

TEST(RenderHtmlTest, CardsInTheOrderOfTheTextReport) {
  Settings s = clinic();
  std::vector<std::string> cards;
  // The structs own their strings, so it does not matter that the rendered page is a temporary
  // which may be gone before the loop body runs.
  for (const Card& c : cards_of(render_html({}, mixed_issues(), {}, nullptr, nullptr, "", "", false, &s))) {
    cards.push_back("[" + c.level + "][" + c.cat + "]");
  }
  std::vector<std::string> lines;
  std::string text = check::report({}, mixed_issues(), {}, nullptr);
  // Picks the lines of the text report that start with two spaces and two bracketed words, level
  // and category, the same form the cards were just brought into.
  for (const text::Match& m : text::Regex("(?m)^  (\\[[^\\]]*\\]\\[[^\\]]*\\])").find_all(text)) lines.push_back(m.str(1));
  // Checked first, with the report's text printed, so that a changed line format is not mistaken
  // for a wrong order.
  ASSERT_EQ(lines.size(), 7u) << text;
  EXPECT_EQ(cards, lines);
}

TEST(RenderHtmlTest, CountersLeaveOtherLevelsOut) {
  Settings s = clinic();
  std::string html = render_html({}, mixed_issues(), {}, nullptr, nullptr, "", "", false, &s);
  std::string counts = inner(html, "<div class=\"counts\">");
  // Six of the seven findings are counted. The one of the other level is in no box, not even among
  // the notes whose card class it shares.
  EXPECT_EQ(inner_all(counts, "<div class=\"n\">"), (std::vector<std::string>{"2", "2", "2"}));
  EXPECT_EQ(inner_all(counts, "<div class=\"t\">"),
            (std::vector<std::string>{"エラー（要修正）", "警告（要確認）", "注意（参考）"}));
  EXPECT_TRUE(has(counts, "<div class=\"count err\">"));
  EXPECT_LT(counts.find("count err"), counts.find("count warn"));
  EXPECT_LT(counts.find("count warn"), counts.find("count note"));
}

TEST(RenderHtmlTest, BannerFollowsTheCounts) {
  Settings s = clinic();
  struct Case {
    std::vector<Issue> issues;
    std::string cls, big, line;
  };
  // Any error makes the banner "alert", and its number counts errors alone: 1 of the 3 findings.
  // Findings without an error make it "good" and are all counted, 3 in the second case. No
  // findings at all make it "perfect".
  const Case cases[] = {
      {{}, "perfect", "🎉 予約ミスなし！", "あとは空き枠チェック。下のダッシュボードへ！🦷✨"},
      {{{Severity::warning(), Category::kProcedureMissing, "令和8.07.04 a"},
        {Severity::note(), Category::kCautionPatient, "令和8.07.04 b"},
        {Severity::warning(), Category::kProcedureMissing, "令和8.07.04 c"}},
       "good", "😊 エラーはゼロ！", "確認しておきたい項目が 3 件あります。"},
      {{{Severity::warning(), Category::kProcedureMissing, "令和8.07.04 a"},
        {Severity::error(), Category::kTimeReversed, "令和8.07.04 b"},
        {Severity::warning(), Category::kProcedureMissing, "令和8.07.04 c"}},
       "alert", "🔍 発見！ 1 件", "修正が必要な予約がありそうです。カードをチェック！"},
      // A level from the settings outside the three has no counter box, but a
      // run with such a finding is not called mistake-free.
      {{{Severity::from_text("要相談"), Category::kTreatmentStaff, "令和8.07.04 d"}},
       "good",
       "😊 エラーはゼロ！",
       "確認しておきたい項目が 1 件あります。"},
  };
  // Banner class to picture kind; the two names differ only for "good", which uses the picture
  // "normal".
  const std::map<std::string, std::string> picture = {{"perfect", "perfect"}, {"good", "normal"}, {"alert", "alert"}};
  for (const Case& c : cases) {
    std::string html = render_html({on("令和8.07.04")}, c.issues, {}, nullptr, nullptr, "", "", false, &s);
    // The space after "banner" lets this count a banner of any class, so a second one of another
    // class would be noticed.
    EXPECT_EQ(probe::count(html, "<div class=\"banner "), 1u);
    std::string banner = inner(html, "<div class=\"banner " + c.cls + "\">");
    EXPECT_EQ(banner.rfind(sorune_img(picture.at(c.cls)), 0), 0u) << c.cls;  // picture first
    EXPECT_EQ(inner(banner, "<div class=\"big\">"), c.big);
    // The line must follow the closing tag of the big text directly.
    EXPECT_TRUE(has(banner, "</div><div>" + c.line + "</div>")) << c.cls;
  }
}

TEST(RenderHtmlTest, NoIssuesNoRecordsNoStats) {
  Settings s = clinic();
  std::string html = render_html({}, {}, {}, nullptr, nullptr, "", "", false, &s);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"ja\">", 0), 0u);
  EXPECT_TRUE(has(html, "<meta charset=\"utf-8\">"));
  // With no records there is no period, and a dash takes its place in the title and in the first
  // chip.
  EXPECT_EQ(inner(html, "<title>"), "🦷 ミオラ —");
  EXPECT_EQ(inner(html, "<h1>"), "🦷 ミオラ結果");
  auto chips = inner_all(html, "<span class=\"chip\">");
  ASSERT_EQ(chips.size(), 4u);
  EXPECT_EQ(chips[0], "📅 —");
  EXPECT_EQ(chips[1], "🗂️ 予約 0件");
  EXPECT_EQ(chips[2], "📋 シフト表: なし");
  // The time is that of the run, so only its shape can be checked. Nothing follows the last space
  // unless the run was automatic.
  EXPECT_TRUE(text::Regex("🕐 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d ").full_match(chips[3])) << chips[3];
  EXPECT_EQ(inner(html, "<div class=\"nocard\">"), "問題カードはありません 🎈");
  // The three counter boxes stay on the page at 0 and are not left out.
  EXPECT_EQ(probe::count(html, "<div class=\"n\">0</div>"), 3u);
  // Without statistics and blocks the cards are followed by the footer alone:
  // no heading stands over nothing.
  EXPECT_FALSE(has(html, "🈳"));
  EXPECT_FALSE(has(html, "参考情報"));
  EXPECT_TRUE(has(html, "<div class=\"nocard\">問題カードはありません 🎈</div>\n<footer>"));
}

TEST(RenderHtmlTest, ReferenceHeadingOnlyOverABlock) {
  Settings s = clinic();
  // Blocks of this kind are left out of the references because of their kind alone: the statistics
  // are null in this test, so there is no dashboard on the page, and they are still not listed.
  const InfoBlock free_slots = {InfoKind::kFreeSlots, "令和8.07.04 空き枠（人手があるのに埋まっていない時間帯）", {"  x"}};
  const InfoBlock special = {InfoKind::kSpecialSlots, "令和8.07.04 特殊枠", {"  y"}};
  struct Case {
    std::string what;
    std::vector<InfoBlock> infos;
    std::size_t headings;
  };
  const std::vector<Case> cases = {
      {"no block", {}, 0},
      {"only blocks the dashboard already shows", {free_slots, free_slots}, 0},
      {"one block shown", {free_slots, special}, 1},
      {"two blocks shown", {special, special}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string html = render_html({on("令和8.07.04")}, {}, c.infos, nullptr, nullptr, "", "", false, &s);
    // One heading covers all blocks, so two blocks still give 1.
    EXPECT_EQ(probe::count(html, "<h2>📎 参考情報（正常な運用など）</h2>"), c.headings);
    if (c.headings) {
      // A block must follow the heading directly, or the heading would stand over something else.
      EXPECT_TRUE(has(html, "<h2>📎 参考情報（正常な運用など）</h2>\n<details class=\"info\">"));
    }
  }
}

// The finding's day goes to the badge, and with it what only belonged to
// the date: the separator after it and a weekday in brackets (the badge
// shows it). The day field decides, not the text of the message.
TEST(RenderHtmlTest, CardBodyKeepsNothingOfTheCutDate) {
  Settings s = clinic();
  struct Case {
    std::string day, message, badge, body;
  };
  // After the day at most one weekday in brackets is cut, then the separator: a colon, full-width
  // colon, comma, space or line break with its indent. In the second case the day, （月曜） and the
  // colon with its space go, and the body begins at 院長Dr. A bracket with 月 alone is not taken for
  // a weekday.
  const std::vector<Case> cases = {
      {"令和8.07.09", "令和8.07.09: この日は出勤者がいません（休診日）が、予約が3件入っています", "7/9（木）",
       "この日は出勤者がいません（休診日）が、予約が3件入っています"},
      {"令和8.07.06", "令和8.07.06（月曜）: 院長Dr が出勤予定に入っていません（月曜は出勤必須の設定です）", "7/6（月）",
       "院長Dr が出勤予定に入っていません（月曜は出勤必須の設定です）"},
      {"令和8.07.06", "令和8.07.06 10:00～10:30: 治療が上限9件を超えています", "7/6（月）",
       "10:00～10:30: 治療が上限9件を超えています"},
      {"令和8.07.06", "令和8.07.06：全角の区切り", "7/6（月）", "全角の区切り"},
      {"令和8.07.06", "令和8.07.06、読点の区切り", "7/6（月）", "読点の区切り"},
      {"令和8.07.06", "令和8.07.06\n  10:00～10:15: 次の行から", "7/6（月）", "10:00～10:15: 次の行から"},
      {"令和8.07.06", "令和8.07.06（月）は曜日ではない括弧", "7/6（月）", "（月）は曜日ではない括弧"},
      {"令和8.07.06", "令和8.07.06（火曜）（月曜）: 曜日は一つだけ", "7/6（月）", "（月曜）: 曜日は一つだけ"},
      // The day as the list printed it, weekday included, goes whole.
      {"令和8.07.04(土)", "令和8.07.04(土) 9:30～10:00 山田(1)", "7/4（土）", "9:30～10:00 山田(1)"},
      {"令和8.07.06.", "令和8.07.06. 点で終わる日付", "7/6（月）", "点で終わる日付"},
      // A day that is no date stays as its text in the badge.
      {"日付不明", "日付不明 9:30～10:00 山田(1)", "日付不明", "9:30～10:00 山田(1)"},
      // Without a day, no badge, whatever the message begins with.
      {"", "令和8.07.06 日付のない指摘", "", "令和8.07.06 日付のない指摘"},
      // A message that does not begin with its day keeps all of its text.
      {"令和8.07.06", "日付で始まらない 令和8.07.06", "7/6（月）", "日付で始まらない 令和8.07.06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string html =
        render_html({on("令和8.07.06")}, {{Severity::error(), Category::kClosedDayBooking, c.message, c.day}}, {}, nullptr,
                    nullptr, "", "", false, &s);
    const std::vector<Card> cards = cards_of(html);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].date, c.badge);
    // cards_of gives an empty date both for a missing badge and for an empty one; the count tells
    // them apart.
    EXPECT_EQ(probe::count(html, "<span class=\"date\">"), c.day.empty() ? 0u : 1u);
    EXPECT_EQ(cards[0].body, c.body);
  }
}

TEST(RenderHtmlTest, PeriodChipsAndFooter) {
  Settings s = clinic("<さくら> & \"歯科\"");
  ShiftSchedule shift;
  // A month alone, without any staff in the schedule, is enough for the page to say that there is
  // a shift table.
  shift.month = "2026-07";
  // Out of order and with one day twice: the period must run from the earliest to the latest day,
  // and the chip must count the 4 records, not the 3 days.
  std::vector<AppointmentRecord> recs = {on("令和8.07.31"), on("令和8.07.01"), on("令和8.07.04"), on("令和8.07.01")};
  std::string html = render_html(recs, {}, {}, &shift, nullptr, "予約<一覧>.csv", "勤務予定表&7月.pdf", true, &s);
  EXPECT_EQ(inner(html, "<title>"), "🦷 ミオラ 7/1（水） 〜 7/31（金）");
  auto chips = inner_all(html, "<span class=\"chip\">");
  ASSERT_EQ(chips.size(), 4u);
  EXPECT_EQ(chips[0], "📅 7/1（水） 〜 7/31（金）");
  EXPECT_EQ(chips[1], "🗂️ 予約 4件");
  EXPECT_EQ(chips[2], "📋 シフト表: あり");
  // The flag passed as true adds the words for an automatic run after the time.
  EXPECT_TRUE(text::Regex("🕐 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d （自動実行）").full_match(chips[3])) << chips[3];

  std::string footer = inner(html, "<footer>");
  // The ampersand is escaped inside the href as well as in the link's text.
  EXPECT_EQ(inner(footer, "<a class=\"qa-link\" href=\"ソルネちゃんのQ&amp;A.html\">"),
            "🦷 わからないことは「ソルネちゃんのQ&amp;A」へ");
  // The clinic's name and both file names come from outside, so each is escaped on its own way
  // into this line.
  EXPECT_EQ(inner(footer, "<div>"),
            "&lt;さくら&gt; &amp; &quot;歯科&quot; ミオラ ｜ 予約一覧: 予約&lt;一覧&gt;.csv ｜ シフト表: 勤務予定表&amp;7月.pdf");

  // One day only; an empty schedule counts as none; no shift file name.
  ShiftSchedule empty;
  html = render_html({on("令和8.07.04")}, {}, {}, &empty, nullptr, "a.pdf", "", false, &s);
  // A period of one day is printed as that day, without the 〜 and a second date.
  EXPECT_EQ(inner(html, "<title>"), "🦷 ミオラ 7/4（土）");
  EXPECT_EQ(inner_all(html, "<span class=\"chip\">")[2], "📋 シフト表: なし");
  EXPECT_TRUE(has(inner(html, "<footer>"), " ｜ 予約一覧: a.pdf ｜ シフト表: なし</div>"));
  EXPECT_FALSE(has(html, "取り込み設定")) << "a list read without a configuration names none";
}

TEST(RenderHtmlTest, TheImportConfigurationOnAQuietLineOfTheFooter) {
  Settings s = clinic();
  const std::string html =
      render_html({on("令和8.07.04")}, {}, {}, nullptr, nullptr, "ワカバ<予約>", "", true, &s, "ワカバ<予約>（wakaba.json）");
  const std::string footer = inner(html, "<footer>");
  // This start tag has no attributes, so it finds the line of file names and not the
  // configuration's line, which has a class. The configuration must leave this line unchanged.
  EXPECT_EQ(inner(footer, "<div>"), "ほるたか歯科医院 ミオラ ｜ 予約一覧: ワカバ&lt;予約&gt; ｜ シフト表: なし");
  EXPECT_EQ(inner_all(html, "<div class=\"config\">"),
            std::vector<std::string>{"取り込み設定: ワカバ&lt;予約&gt;（wakaba.json）"});
  EXPECT_TRUE(has(footer, "</div><div class=\"config\">"));
  EXPECT_EQ(probe::count(html, "wakaba.json"), 1u) << "nowhere else on the page";
}

TEST(RenderHtmlTest, InformationalBlocksKeptAndDecorated) {
  Settings s = clinic();
  // Blocks are kept and decorated by their kind, whatever words their titles
  // hold: the roles, chair names and dates in a title come from outside.
  std::vector<InfoBlock> infos = {
      {InfoKind::kFreeSlots, "令和8.07.04 空き枠（人手があるのに埋まっていない時間帯）", {"  09:00～09:15: 予約0件"}, "令和8.07.04"},
      {InfoKind::kFirstVisitLinks, "令和8.07.04 初診連携予約（DH枠+Dr枠の重なり・正常運用）", {"  a", "  b"}, "令和8.07.04"},
      {InfoKind::kLunchFreeSlots, "令和8.07.04 空き枠・昼休み帯11:30〜14:30（交代休憩のため参考扱い）", {"  11:30～11:45"},
       "令和8.07.04"},
      {InfoKind::kIsolatedGaps, "令和8.07.04 飛び地の空き枠（前後が埋まっていて、短いため新しい予約が入りにくい枠・計30分）",
       {"  DH1: 10:00～10:30（30分）"}, "令和8.07.04"},
      {InfoKind::kSpecialSlots, "令和8.07.04 特殊枠", {"  9:00～9:30 [訪問] <img src=x onerror=alert(1)> SC　"}, "令和8.07.04"},
      {InfoKind::kMonthMismatch, "令和8.07.01 シフト表の対象月(2026-06)と予約の月が違うため出勤チェックをスキップ", {},
       "令和8.07.01"},
      // A day that is no date stays as its text; a date in a chair's name is
      // no day and stays too.
      {InfoKind::kChairBalance, "令和8.02.30 チェア稼働の偏り（特殊枠相乗り 令和8.07.05. 60分 ⇔ DH2 0分・差60分）", {},
       "令和8.02.30"},
      {InfoKind::kFirstVisitLinks, "令和8.07.06 初診連携予約（空き枠+Dr枠の重なり・正常運用）", {}, "令和8.07.06"},
      // The day as the list printed it, weekday included, is relabelled whole.
      {InfoKind::kSpecialSlots, "令和8.07.04(土) 特殊枠", {}, "令和8.07.04(土)"},
  };
  std::string html = render_html({}, {}, infos, nullptr, nullptr, "", "", false, &s);
  // Cut at the heading, so elements further up the page are not read as blocks. Without the
  // heading, find gives npos and substr throws, which fails the test.
  std::string refs = html.substr(html.find("<h2>📎 参考情報（正常な運用など）</h2>"));
  auto summaries = inner_all(refs, "<summary>");
  // Nine blocks go in and seven come out, in their order: the free slots and the lunch-break free
  // slots are left out by kind. The icon follows the kind too, and the badge is the number of
  // lines in the block, 2 for the block with "a" and "b" and 0 for one without lines.
  const std::vector<std::string> expected = {
      "🤝 7/4（土） 初診連携予約（DH枠+Dr枠の重なり・正常運用）<span class=\"badge\">2</span>",
      "🧩 7/4（土） 飛び地の空き枠（前後が埋まっていて、短いため新しい予約が入りにくい枠・計30分）<span class=\"badge\">1</span>",
      "🚑 7/4（土） 特殊枠<span class=\"badge\">1</span>",
      "ℹ️ 7/1（水） シフト表の対象月(2026-06)と予約の月が違うため出勤チェックをスキップ<span class=\"badge\">0</span>",
      "ℹ️ 令和8.02.30 チェア稼働の偏り（特殊枠相乗り 令和8.07.05. 60分 ⇔ DH2 0分・差60分）<span class=\"badge\">0</span>",
      "🤝 7/6（月） 初診連携予約（空き枠+Dr枠の重なり・正常運用）<span class=\"badge\">0</span>",
      "🚑 7/4（土） 特殊枠<span class=\"badge\">0</span>",
  };
  EXPECT_EQ(summaries, expected);
  EXPECT_EQ(probe::count(refs, "<details class=\"info\">"), 7u);
  // Blocks start closed, so a long list of them stays short until the reader opens one.
  EXPECT_FALSE(has(refs, "<details class=\"info\" open"));
  // Lines lose the white space at both ends, the full-width space after SC included, and their
  // markup is escaped.
  EXPECT_EQ(inner_all(refs, "<div class=\"line\">"),
            (std::vector<std::string>{"a", "b", "DH1: 10:00～10:30（30分）",
                                      "9:00～9:30 [訪問] &lt;img src=x onerror=alert(1)&gt; SC"}));
  // Called directly to compare the whole markup of one block; without lines the body element is
  // still there, empty.
  EXPECT_EQ(internal::_info_block({InfoKind::kMonthMismatch, "令和8.07.01 x", {}, "令和8.07.01"}),
            "<details class=\"info\"><summary>ℹ️ 7/1（水） x<span class=\"badge\">0</span></summary>"
            "<div class=\"info-body\"></div></details>\n");
  // Only the block's day is relabelled: a block without one keeps its title.
  EXPECT_EQ(inner(internal::_info_block({InfoKind::kMonthMismatch, "令和8.07.01 x", {}}), "<summary>"),
            "ℹ️ 令和8.07.01 x<span class=\"badge\">0</span>");
}

TEST(RenderHtmlTest, DashboardSitsBetweenCardsAndReferences) {
  Settings s = clinic();
  // One slot at 540 minutes, 9:00, with 1 of 2 places booked and room on DH2, is enough for a
  // dashboard.
  DayStats stats = {{"令和8.07.04", {{540, 1, 2, {"DH2"}, false}}}};
  std::string html =
      render_html({on("令和8.07.04")}, {dated(Severity::warning(), Category::kProcedureMissing, "令和8.07.04", "x")},
                  {{InfoKind::kSpecialSlots, "令和8.07.04 特殊枠", {"  y"}, "令和8.07.04"}}, nullptr, &stats, "", "", false, &s);
  std::size_t card = html.find("<div class=\"card warn\""), dash = html.find("<h2>🈳 空き枠ダッシュボード "),
              refs = html.find("<h2>📎 参考情報");
  // npos is larger than any position, so a missing dashboard or reference heading would satisfy
  // the comparisons below. A missing card needs no such check, since npos is not less than dash.
  ASSERT_NE(dash, std::string::npos);
  ASSERT_NE(refs, std::string::npos);
  EXPECT_LT(card, dash);
  EXPECT_LT(dash, refs);
  // The dashboard goes into the page exactly as _dashboard returns it for the same statistics and
  // settings.
  EXPECT_TRUE(has(html, _dashboard(&stats, &s)));
  DayStats none;
  // Statistics that are there but hold no day count as none: no dashboard heading appears.
  EXPECT_FALSE(has(render_html({}, {}, {}, nullptr, &none, "", "", false, &s), "🈳"));
}

}  // namespace
}  // namespace sorune
