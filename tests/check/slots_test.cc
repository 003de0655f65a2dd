// Slot capacity and vacancy analysis: occupancy keys, capacity from the
// staff on duty, free-slot lines and blocks, understaffed slots, isolated
// gaps and chair balance.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace sorune {
namespace {

using testing::blocks_with;
using testing::Booking;
using testing::day_of;
using testing::messages_in;
using testing::month_schedule;
using testing::settings_with;

// 令和8 is 2026, so this day matches month_schedule("2026-07", {6}, ...) in the tests that pass a
// schedule.
const std::string D = "令和8.07.06";

// t is the slot's start in minutes after midnight, so 540 is 9:00. The result is null when the day
// or the slot does not exist, and otherwise points into r.stats, so r must outlive it.
const SlotStat* slot_at(const PatrolResult& r, const std::string& date, int t) {
  auto it = r.stats.find(date);
  if (it == r.stats.end()) return nullptr;
  for (const SlotStat& s : it->second)
    if (s.t == t) return &s;
  return nullptr;
}

TEST(SlotWalkTest, OccupancyKeysFollowTheBookingsOwnStart) {
  Settings s = settings_with();
  PatrolResult r = patrol(day_of(D, {{"9:10", "9:40", "DH1", "1"}, {"9:00", "9:20", "DH2", "2", "患者B"}}), nullptr, &s);
  struct Want {
    int t;
    int book;
  };
  // A booking occupies 15-minute steps counted from its own start. The one on DH1 takes 550 and
  // 565, which match no slot on the 9:00 grid, so DH1 stays in the free list and is not counted.
  // The one on DH2 takes 540 and 555, which gives one booking in each of the first two slots and
  // none at 570.
  for (Want w : {Want{540, 1}, Want{555, 1}, Want{570, 0}}) {
    SCOPED_TRACE(w.t);
    const SlotStat* st = slot_at(r, D, w.t);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->book, w.book);
    if (w.book) {
      EXPECT_EQ(st->free, (std::vector<std::string>{"DH1", "DH3", "DH4", "DH5", "DH6", "DH7", "Dr1", "Dr2"}));
    }
  }
}

TEST(SlotWalkTest, WithoutScheduleCapIsMaxTreatment) {
  Settings s = settings_with();
  PatrolResult r = patrol(day_of(D, {{"9:00", "9:15", "DH1", "1"}, {"9:00", "9:15", "Dr1", "2", "患者B"}}), nullptr, &s);
  ASSERT_EQ(r.stats.at(D).size(), 34u);  // 09:00 to 17:30 in 15-minute slots
  // The fields are start, bookings, capacity, free chairs and the lunch flag. Without a schedule
  // the capacity is 9, and the two booked chairs leave seven free.
  EXPECT_EQ(r.stats.at(D)[0], (SlotStat{540, 2, 9, {"DH2", "DH3", "DH4", "DH5", "DH6", "DH7", "Dr2"}, false}));
  auto blocks = blocks_with(r, InfoKind::kFreeSlots);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].title, D + " 空き枠（人手があるのに埋まっていない時間帯）");
  // The number in brackets is the full capacity, not what is left: it stays 9 with two bookings in
  // the slot.
  EXPECT_EQ(blocks[0].lines[0], "  09:00～09:15: 予約2件 (埋められる枠 9) 空きチェア: DH2, DH3, DH4, DH5, DH6, DH7, Dr2");
  EXPECT_EQ(blocks[0].lines[1],
            "  09:15～09:30: 予約0件 (埋められる枠 9) 空きチェア: DH1, DH2, DH3, DH4, DH5, DH6, DH7, Dr1, Dr2");
  // 11:30 to 14:15 are lunch slots: 12 of the 34 go to the lunch block.
  EXPECT_EQ(blocks[0].lines.size(), 22u);
  auto lunch = blocks_with(r, InfoKind::kLunchFreeSlots);
  ASSERT_EQ(lunch.size(), 1u);
  // The range sign in this title is 〜, a different character from the ～ in the slot lines, and the
  // comparison is exact.
  EXPECT_EQ(lunch[0].title, D + " 空き枠・昼休み帯11:30〜14:30（交代休憩のため参考扱い）");
  EXPECT_EQ(lunch[0].lines.size(), 12u);
}

TEST(SlotWalkTest, LunchSlotsStartInsideTheWindow) {
  Settings s = settings_with();
  PatrolResult r = patrol(day_of(D, {{"9:00", "9:15", "DH1"}}), nullptr, &s);
  // The slot's start decides, with the window's end left out: 11:15 is before lunch, 11:30 and
  // 14:15 are inside, and 14:30 is outside again.
  for (auto [t, lunch] : {std::pair{675, false}, {690, true}, {855, true}, {870, false}}) {
    SCOPED_TRACE(t);
    ASSERT_NE(slot_at(r, D, t), nullptr);
    EXPECT_EQ(slot_at(r, D, t)->lunch, lunch);
  }
  // A null window turns the lunch split off, so no slot is flagged and the lunch block disappears.
  Settings none = settings_with({{"lunch_window", nullptr}});
  PatrolResult r2 = patrol(day_of(D, {{"9:00", "9:15", "DH1"}}), nullptr, &none);
  for (const SlotStat& st : r2.stats.at(D)) EXPECT_FALSE(st.lunch);
  EXPECT_TRUE(blocks_with(r2, InfoKind::kLunchFreeSlots).empty());
}

TEST(SlotWalkTest, LastSlotMayRunPastClosing) {
  Settings s = settings_with({{"open_hours", Json::array({Json::array({"09:00", "12:00"}), Json::array({"13:00", "17:20"})})}, {"lunch_window", nullptr}});
  PatrolResult r = patrol(day_of(D, {{"17:15", "17:30", "DH1"}}), nullptr, &s);
  const auto& stats = r.stats.at(D);
  // The morning gives 180 / 15 = 12 slots. The afternoon has 260 minutes, which is 17 full slots
  // and a rest of 5 minutes that still opens an 18th at 17:15. The break gets no slots, so index
  // 12 is already 13:00.
  ASSERT_EQ(stats.size(), 12u + 18u);
  EXPECT_EQ(stats[11].t, 11 * 60 + 45);
  EXPECT_EQ(stats[12].t, 13 * 60);
  EXPECT_EQ(stats.back().t, 17 * 60 + 15);
  EXPECT_EQ(stats.back().book, 1);
  auto blocks = blocks_with(r, InfoKind::kFreeSlots);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].lines.back(), "  17:15～17:30: 予約1件 (埋められる枠 9) 空きチェア: DH2, DH3, DH4, DH5, DH6, DH7, Dr1, Dr2");
}

TEST(SlotWalkTest, EveryDayHasStatsEvenWithoutTreatmentBookings) {
  Settings s = settings_with();
  // Neither the counseling chair nor [訪問] counts as a treatment booking, yet both days, even the
  // undated one, get the full grid of 34 slots.
  std::vector<AppointmentRecord> recs = day_of("令和8.07.07", {{"10:00", "10:30", "カウンセリング1"}});
  for (auto& r : day_of("日付なし", {{"10:00", "10:30", "訪問"}})) recs.push_back(r);
  PatrolResult r = patrol(recs, nullptr, &s);
  ASSERT_EQ(r.stats.size(), 2u);
  for (const auto& [date, stats] : r.stats) {
    EXPECT_EQ(stats.size(), 34u) << date;
    for (const SlotStat& st : stats) EXPECT_EQ(st.book, 0);
  }
}

// All four work until 18:00, past the 17:30 closing, so the capacity is the same in every slot of
// the day.
const ShiftList kThreeDhOneDr = {{"佐藤", "DH", "9:00", "18:00"},
                                 {"鈴木", "DH", "9:00", "18:00"},
                                 {"高橋", "DH", "9:00", "18:00"},
                                 {"院長", "Dr", "9:00", "18:00"}};

TEST(SlotWalkTest, CapacityFromStaffOnDuty) {
  Settings s = settings_with();
  ShiftSchedule shift = month_schedule("2026-07", {6}, kThreeDhOneDr);
  // Whoever the bookings name, capacity counts staff on duty per group.
  PatrolResult r = patrol(day_of(D, {{"9:00", "9:15", "DH1", "1", "患者A", "佐藤"},
                                     {"9:00", "9:15", "DH2", "2", "患者B", "鈴木"},
                                     {"9:00", "9:15", "DH3", "3", "患者C", "高橋"},
                                     {"9:00", "9:15", "DH4", "4", "患者D", "佐藤"},
                                     {"9:00", "9:15", "DH5", "5", "患者E", "佐藤"}}),
                          &shift, &s);
  // Three DH and one Dr on duty make 4, although 佐藤 is named on three of the bookings.
  for (const SlotStat& st : r.stats.at(D)) EXPECT_EQ(st.cap, 4) << st.t;
  // A full slot gives no free line but keeps book and cap.
  EXPECT_EQ(r.stats.at(D)[0].book, 5);
  auto blocks = blocks_with(r, InfoKind::kFreeSlots);
  ASSERT_EQ(blocks.size(), 1u);
  // The 9:00 slot holds five bookings against a capacity of 4, so the first line is for 9:15.
  // There all nine chairs are empty, but only the first four are named, as many as the capacity.
  EXPECT_EQ(blocks[0].lines[0], "  09:15～09:30: 予約0件 (埋められる枠 4) 空きチェア: DH1, DH2, DH3, DH4");
}

TEST(SlotWalkTest, DutyEndingAtASlotBoundary) {
  // Both slots looked at here would fall into the default lunch window, and lunch slots are left
  // out of the understaffing check, so the window is switched off.
  Settings s = settings_with({{"lunch_window", nullptr}});
  ShiftSchedule shift = month_schedule("2026-07", {6}, {{"佐藤", "DH", "9:00", "12:00"}, {"院長", "Dr", "9:00", "18:00"}});
  // The bookings name 院長, who is on duty as Dr, but they are counted under DH: the chair decides
  // the group, not the staff member.
  PatrolResult r = patrol(day_of(D, {{"11:45", "12:15", "DH1", "1", "患者A", "院長"},
                                     {"11:45", "12:15", "DH2", "2", "患者B", "院長"}}),
                          &shift, &s);
  // On duty until 12:00: counts for the 11:45 slot, not for the 12:00 one.
  EXPECT_EQ(slot_at(r, D, 705)->cap, 2);
  EXPECT_EQ(slot_at(r, D, 720)->cap, 1);
  // A day gives one issue with a line for each short slot. At 11:45 two DH bookings meet one
  // person on duty, at 12:00 nobody.
  EXPECT_EQ(messages_in(r, Category::kUnderstaffed),
            std::vector<std::string>{D + " 予約数が出勤数を超えている時間帯:\n  11:45～12:00: DH予約2件/出勤1名\n"
                                         "  12:00～12:15: DH予約2件/出勤0名"});
}

TEST(SlotWalkTest, UnderstaffedSlotsOutsideLunchOnly) {
  Settings s = settings_with();
  ShiftSchedule shift = month_schedule(
      "2026-07", {6}, {{"佐藤", "DH", "9:00", "18:00"}, {"鈴木", "DH", "9:00", "18:00"}, {"院長", "Dr", "9:00", "18:00"}});
  std::vector<Booking> b;
  for (const std::string& t : {std::string("10:00"), std::string("12:00")}) {
    // The end is the hour with "15" put behind it, so "10:00" gives "10:15". The chair name
    // doubles as patient number and name, which keeps the patients within a slot distinct.
    for (const std::string chair : {"DH1", "DH2", "DH3"}) b.push_back({t, t.substr(0, 3) + "15", chair, chair, chair, "院長"});
  }
  b.push_back({"10:00", "10:15", "Dr1", "8", "患者H", "院長"});
  b.push_back({"10:00", "10:15", "Dr2", "9", "患者I", "院長"});
  PatrolResult r = patrol(day_of(D, b), &shift, &s);
  auto issues = testing::issues_in(r, Category::kUnderstaffed);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].level, Severity::warning());
  // Both groups are short at 10:00 and share one line. The 12:00 slot has the same three DH
  // bookings against two staff but is a lunch slot, so it is counted in the statistics and not
  // reported.
  EXPECT_EQ(issues[0].message, D + " 予約数が出勤数を超えている時間帯:\n  10:00～10:15: DH予約3件/出勤2名, Dr予約2件/出勤1名");
  EXPECT_EQ(slot_at(r, D, 720)->book, 3);
  EXPECT_TRUE(slot_at(r, D, 720)->lunch);
}

TEST(SlotWalkTest, OtherMonthOrNoDateMeansNoStaffing) {
  Settings s = settings_with();
  ShiftSchedule shift = month_schedule("2026-07", {6}, {{"佐藤", "DH", "9:00", "10:00"}});
  // Each day has two DH bookings at 9:00. If the one-person schedule were applied to them, both
  // days would be reported as understaffed; instead the capacity falls back to 9, as without a
  // schedule.
  std::vector<AppointmentRecord> recs = day_of("令和8.08.03", {{"9:00", "9:15", "DH1"}, {"9:00", "9:15", "DH2", "2"}});
  for (auto& r : day_of("日付なし", {{"9:00", "9:15", "DH1"}, {"9:00", "9:15", "DH2", "2"}})) recs.push_back(r);
  PatrolResult r = patrol(recs, &shift, &s);
  for (const auto& [date, stats] : r.stats)
    for (const SlotStat& st : stats) EXPECT_EQ(st.cap, 9) << date;
  EXPECT_TRUE(messages_in(r, Category::kUnderstaffed).empty());
}

TEST(IsolatedGapTest, Cases) {
  struct Case {
    std::string what;
    std::vector<Booking> bookings;
    std::vector<InfoBlock> expected;
  };
  // The limit of 30 minutes is inclusive, and gaps are measured in real minutes, not on the
  // 15-minute grid: 9:30 to 9:40 counts as 10, and the title adds up 30 + 10 = 40. In the last
  // case the three bookings merge into 9:00 to 10:30, which leaves no gap and so no block at all.
  const std::vector<Case> cases = {
      {"a 30-minute gap",
       {{"9:00", "10:00", "DH1"}, {"10:30", "11:00", "DH1", "2"}, {"9:00", "9:30", "DH2", "3"}, {"9:40", "10:00", "DH2", "4"}},
       {{InfoKind::kIsolatedGaps, D + " 飛び地の空き枠（前後が埋まっていて、短いため新しい予約が入りにくい枠・計40分）",
         {"  DH1: 10:00～10:30（30分）", "  DH2: 09:30～09:40（10分）"}, D}}},
      {"31 minutes is no isolated gap", {{"9:00", "10:00", "DH1"}, {"10:31", "11:00", "DH1", "2"}}, {}},
      {"touching and overlapping bookings merge",
       {{"9:00", "10:00", "DH1"}, {"10:00", "10:30", "DH1", "2"}, {"9:30", "10:15", "DH1", "3"}},
       {}},
  };
  Settings s = settings_with({{"isolated_gap", {{"enabled", true}, {"max_minutes", 30}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(blocks_with(patrol(day_of(D, c.bookings), nullptr, &s), InfoKind::kIsolatedGaps), c.expected);
  }
}

TEST(ChairBalanceTest, BusiestAgainstIdlestBookedChair) {
  Settings s = settings_with({{"chair_balance", {{"enabled", true}, {"max_diff_minutes", 120}}}});
  PatrolResult r = patrol(day_of(D, {{"9:00", "14:00", "DH1"}, {"9:00", "10:00", "DH2", "2"}, {"10:00", "11:00", "DH2", "3"},
                                     {"9:00", "11:00", "Dr1", "4"}}),
                          nullptr, &s);
  // Minutes are summed per chair, so DH2 has 60 + 60 = 120 and the difference is 300 - 120 = 180,
  // over the limit of 120. Dr1 ties with DH2, and the title names DH2. Chairs without bookings are
  // left out; otherwise an empty one would be the idlest.
  EXPECT_EQ(blocks_with(r, InfoKind::kChairBalance),
            (std::vector<InfoBlock>{{InfoKind::kChairBalance, D + " チェア稼働の偏り（DH1 300分 ⇔ DH2 120分・差180分）",
                                     {"  DH1: 300分", "  DH2: 120分", "  Dr1: 120分"}, D}}));
  // Below the threshold, or with one booked chair, nothing.
  Settings strict = settings_with({{"chair_balance", {{"enabled", true}, {"max_diff_minutes", "181"}}}});
  EXPECT_TRUE(blocks_with(patrol(day_of(D, {{"9:00", "14:00", "DH1"}, {"9:00", "11:00", "DH2", "2"}}), nullptr, &strict),
                          InfoKind::kChairBalance)
                  .empty());
  EXPECT_TRUE(blocks_with(patrol(day_of(D, {{"9:00", "14:00", "DH1"}}), nullptr, &s), InfoKind::kChairBalance).empty());
}

}  // namespace
}  // namespace sorune
