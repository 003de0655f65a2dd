// A finding's identity across checks, through the real engine: which
// bookings each kind of finding names, and what keeps or changes its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "common/text.h"
#include "engine_fixture.h"
#include "model/notation.h"

namespace sorune {
namespace {

using testing::Booking;
using testing::day_of;
using testing::month_schedule;
using testing::settings_with;

// The date, its weekday and the schedules below belong together: the shifts are entered for day 6
// of 2026-07, and the required staff rule asks for 月. Moving the date means moving those as well.
const std::string D = "令和8.07.06";  // a Monday

// A list as checked: its day, its bookings and the settings over the defaults.
struct Scenario {
  std::string date = D;
  // Expected results and changes refer to these by index, so their order matters.
  std::vector<Booking> bookings;
  // Replaces top-level keys of the defaults, each as a whole.
  Json settings = Json::object();
  // Not owned: the schedule must outlive the scenario. Null runs the check without a schedule.
  const ShiftSchedule* shift = nullptr;
};

// Builds the settings and records afresh on each call, so a scenario can be changed between two
// runs and nothing of the first carries over.
PatrolResult run(const Scenario& sc) {
  Settings s = settings_with(sc.settings);
  return patrol(day_of(sc.date, sc.bookings), sc.shift, &s);
}

// The pointers lead into the result's own list, so the result must be kept in a variable for as
// long as they are used; a temporary would leave them dangling.
std::vector<const Issue*> of_category(const PatrolResult& r, Category category) {
  std::vector<const Issue*> out;
  for (const Issue& i : r.issues)
    if (i.category == category) out.push_back(&i);
  return out;
}

// The bookings of `sc` at `indices`, as a finding refers to them.
std::vector<BookingRef> refs(const Scenario& sc, const std::vector<int>& indices) {
  std::vector<BookingRef> out;
  // Goes through the same record builder as the checked list, so the expected references hold the
  // same texts the engine was given.
  for (int i : indices) out.push_back(booking_ref(testing::rec(sc.date, sc.bookings[static_cast<std::size_t>(i)])));
  return out;
}

// Which bookings a finding names, kind by kind, in the order its message
// names them (the lists put the later booking first, so list order and
// message order differ); and every finding carries the list's day.
TEST(FindingBookingsTest, EachKindNamesItsBookings) {
  // 田中 works 9:00 to 12:00 on the 6th and is the only one on the schedule. So 佐藤 counts as off
  // that day, a booking of 田中 until 12:30 runs past the shift, and two bookings at once are more
  // than one person can take.
  const ShiftSchedule tanaka_morning = month_schedule("2026-07", {6}, {{"田中", "DH", "9:00", "12:00"}});
  // Has staff on the 7th only, so the 6th reads as a closed day.
  const ShiftSchedule closed_6th = month_schedule("2026-07", {7}, {{"田中", "DH", "9:00", "18:00"}});
  const Json buffer = {{"enabled", true}, {"minutes", 5}, {"level", "警告"}};
  // Just enough to go over the 100 listed pairs: 15 x 14 / 2 = 105, so a closing line stands for
  // the other 5. With 14 patients there would be 91 pairs and no such line.
  std::vector<Booking> crowd;  // one staff member on 15 patients at once: 105 pairs
  for (int i = 0; i < 15; ++i) crowd.push_back({"10:00", "10:30", "DH1", std::to_string(i + 1), "患者" + std::to_string(i)});
  struct Case {
    std::string what;
    Scenario sc;
    Category category;
    int pick;  // which finding of the category; -1 for the last
    // Indices into the scenario's bookings, in the order the finding names them; empty for a
    // finding that names no booking.
    std::vector<int> expected;
  };
  // Where a row expects a pair, the later booking is listed first, so the expected order is 1, 0
  // and a finding that merely copied the list order would fail. The closed day is the opposite
  // case: it names the bookings as listed, 0, 1, 2, although their times are 16:00, 9:00 and
  // 12:00.
  const std::vector<Case> cases = {
      {"staff double booking: the pair, earlier first",
       {D, {{"9:15", "9:45", "DH2", "2", "患者B"}, {"9:00", "9:30", "DH1", "1", "患者A"}}},
       Category::kStaffDoubleBooking, 0, {1, 0}},
      {"chair sharing: the pair, earlier first",
       {D, {{"11:10", "11:40", "DH3", "2", "患者B", "佐藤"}, {"11:00", "11:30", "DH3", "1", "患者A", "鈴木"}}},
       Category::kChairSharing, 0, {1, 0}},
      {"chair buffer: the booking that ends, then the one that starts",
       {D, {{"12:32", "13:00", "DH4", "2", "患者B", "佐藤"}, {"12:00", "12:30", "DH4", "1", "患者A", "鈴木"}},
        {{"chair_buffer", buffer}}},
       Category::kChairBuffer, 0, {1, 0}},
      {"patient double booking: the pair, earlier first",
       {D, {{"14:10", "14:20", "DH6", "7", "患者F", "佐藤"}, {"14:00", "14:30", "DH5", "7", "患者F", "鈴木"}}},
       Category::kPatientDoubleBooking, 0, {1, 0}},
      {"same-day blocks: every booking of the patient that day, by start",
       {D, {{"16:00", "16:30", "DH2", "7", "患者F"}, {"9:00", "9:30", "DH1", "7", "患者F"},
            {"12:00", "12:30", "DH3", "7", "患者F"}, {"10:00", "10:30", "DH4", "8", "患者G", "佐藤"}}},
       Category::kPatientSameDay, 0, {1, 2, 0}},
      {"closed day: every booking of the day, in list order",
       {D, {{"16:00", "16:30", "DH2", "1"}, {"9:00", "9:30", "DH1", "2"}, {"12:00", "12:30", "DH3", "3"}}, {}, &closed_6th},
       Category::kClosedDayBooking, 0, {0, 1, 2}},
      {"staff off: the booking",
       {D, {{"9:00", "9:30", "DH1", "1", "患者A", "田中"}, {"10:00", "10:30", "DH2", "2", "患者B", "佐藤"}}, {},
        &tanaka_morning},
       Category::kStaffOff, 0, {1}},
      {"staff outside their hours: the booking",
       {D, {{"9:00", "9:30", "DH1", "1", "患者A", "田中"}, {"11:30", "12:30", "DH2", "2", "患者B", "田中"}}, {},
        &tanaka_morning},
       Category::kStaffOffHours, 0, {1}},
      {"treatment minutes: the booking",
       {D, {{"9:00", "9:30", "DH1", "1"}, {"10:00", "11:00", "DH2", "2"}},
        {{"treatment_minutes", {{"enabled", true}, {"rules", Json::array({{{"keyword", "SC"}, {"minutes", 30}}})}}}}},
       Category::kTreatmentMinutes, 0, {1}},
      {"treatment chair: the booking",
       {D, {{"9:00", "9:30", "Dr1", "1"}, {"10:00", "10:30", "DH2", "2"}},
        {{"treatment_constraints",
          {{"enabled", true}, {"rules", Json::array({{{"keyword", "SC"}, {"allowed_chairs", {"Dr1"}}}})}}}}},
       Category::kTreatmentChair, 0, {1}},
      {"treatment staff: the booking",
       {D, {{"9:00", "9:30", "DH1", "1", "患者A", "院長"}, {"10:00", "10:30", "DH2", "2", "患者B", "田中"}},
        {{"treatment_constraints",
          {{"enabled", true}, {"rules", Json::array({{{"keyword", "SC"}, {"allowed_staff", {"院長"}}}})}}}}},
       Category::kTreatmentStaff, 0, {1}},
      {"staff field empty: the booking",
       {D, {{"9:00", "9:30", "DH1", "1"}, {"10:00", "10:30", "DH2", "2", "患者B", ""}}},
       Category::kStaffMissing, 0, {1}},
      {"procedure empty: the booking",
       {D, {{"9:00", "9:30", "DH1", "1"}, {"10:00", "10:30", "DH2", "2", "患者B", "田中", ""}}},
       Category::kProcedureMissing, 0, {1}},
      {"end before start: the booking",
       {D, {{"9:00", "9:30", "DH1", "1"}, {"10:30", "10:00", "DH2", "2"}}},
       Category::kTimeReversed, 0, {1}},
      {"outside the opening hours: the booking",
       {D, {{"9:00", "9:30", "DH1", "1"}, {"17:00", "18:00", "DH2", "2"}}},
       Category::kOutsideHours, 0, {1}},
      {"too many at once: a stretch of time, no booking",
       {D, {{"10:00", "10:30", "カウンセリング1", "1"}, {"10:00", "10:30", "カウンセリング2", "2", "患者B", "佐藤"}},
        {{"max_counseling", 1}}},
       Category::kCounselingCount, 0, {}},
      {"required staff missing: a person, no booking",
       {D, {{"9:00", "9:30", "DH1", "1"}},
        {{"required_staff", Json::array({{{"name", "穂鷹"}, {"weekday", "月"}, {"role", "Dr"}}})}}, &tanaka_morning},
       Category::kRequiredStaffAbsent, 0, {}},
      {"understaffed slots: stretches of time, no booking",
       {D, {{"10:00", "10:30", "DH1", "1", "患者A", "田中"}, {"10:00", "10:30", "DH2", "2", "患者B", "田中"}}, {},
        &tanaka_morning},
       Category::kUnderstaffed, 0, {}},
      {"the line counting the pairs left out: no booking",
       {D, crowd}, Category::kStaffDoubleBooking, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PatrolResult r = run(c.sc);
    const std::vector<const Issue*> found = of_category(r, c.category);
    // The index below would run outside an empty list, so the row's test must end here.
    ASSERT_FALSE(found.empty());
    // The closing line comes after the pairs it counts, which is why that row takes the last
    // finding and the others the first.
    const Issue& issue = *found[c.pick < 0 ? found.size() - 1 : static_cast<std::size_t>(c.pick)];
    // Compares order and number too, so a finding that names an extra booking fails, as does one
    // that names any where none is expected.
    EXPECT_EQ(issue.bookings, refs(c.sc, c.expected)) << issue.message;
    // Checks the whole result and not just the chosen category: side findings must carry the day
    // as well.
    for (const Issue& i : r.issues) EXPECT_EQ(i.day, c.sc.date) << i.message;
  }
}

// The base list: each kind of finding below once, on bookings of its own.
Scenario base() {
  Scenario sc;
  // Apart from the pairs marked here, staff, patients and chairs are not repeated, so each kind is
  // found once; key_of fails on anything else. The kinds refer to these rows by position, so new
  // rows go at the end. Most pairs start at the same minute, so that swapping the two in the list
  // also swaps them in the message.
  sc.bookings = {
      {"9:00", "9:30", "DH1", "1", "患者A", "田中"},             // 0 } 田中 on two patients at once
      {"9:00", "9:45", "DH2", "2", "患者B", "田中"},             // 1 }
      {"11:00", "11:30", "DH3", "3", "患者C", "佐藤"},           // 2 } two patients on DH3
      {"11:00", "11:45", "DH3", "4", "患者E", "鈴木"},           // 3 }
      {"12:00", "12:30", "DH4", "5", "患者X", "山本"},           // 4 } two minutes between patients on DH4
      {"12:32", "13:00", "DH4", "6", "患者Y", "伊藤"},           // 5 }
      {"14:00", "14:30", "DH5", "7", "患者F", "中村"},           // 6 } 患者F on two chairs at once
      {"14:00", "14:20", "DH6", "7", "患者F", "小川"},           // 7 }
      {"15:00", "15:30", "DH7", "8", "患者H", "加藤", ""},       // 8   no procedure
      {"10:00", "10:30", "カウンセリング1", "9", "患者K", "吉田"},   // 9 } two counselings, one allowed
      {"10:00", "10:30", "カウンセリング2", "10", "患者L", "森"},  // 10 }
  };
  // The buffer is set to 5 so that the 2 minutes on DH4 are too few, and the counseling limit to 1
  // so that two rooms in use at 10:00 are too many.
  sc.settings = {{"chair_buffer", {{"enabled", true}, {"minutes", 5}, {"level", "警告"}}}, {"max_counseling", 1}};
  return sc;
}

// One kind of finding of the base list: its category and its bookings there.
struct Kind {
  std::string name;
  Category category;
  // Indices into the bookings of base(). The changes use the first two as the pair and the last
  // one as the booking to alter, so a kind put through the swap needs two entries.
  std::vector<int> bookings;
  std::string level_key;  // the option whose level the settings set; empty when fixed
  std::string spare_chair;  // a chair the bookings can move to together and keep the finding
};

// Goes through minutes since midnight, so an hour is carried over correctly: 9:45 plus 15 gives
// ten o'clock.
std::string later(const std::string& clock, int minutes) { return notation::fmt(to_min(clock) + minutes); }

using Change = std::function<void(Scenario&, const Kind&)>;

// The changes of the list, applied to the kind's bookings.
const std::map<std::string, Change>& changes() {
  // Built on the first call and kept, so the reference handed out stays valid for the whole run.
  // The names are what the table of cases looks up; renaming one here means renaming it there.
  static const std::map<std::string, Change> kChanges = {
      {"checked again", [](Scenario&, const Kind&) {}},
      {"pair named the other way round",
       [](Scenario& sc, const Kind& k) {
         // Swaps the rows in the list, not their times. This turns the message round only when
         // both start together, like 9:00-9:30 and 9:00-9:45. The buffer pair has a fixed order in
         // time, so its cases leave this change out.
         std::swap(sc.bookings[static_cast<std::size_t>(k.bookings[0])], sc.bookings[static_cast<std::size_t>(k.bookings[1])]);
       }},
      {"level changed in the settings",
       [](Scenario& sc, const Kind& k) {
         // The new option replaces the old one whole, so it has to start complete. What the
         // scenario already sets goes before the default: for the chair buffer the 5 minutes from
         // base() must survive, or the finding might be gone instead of changed.
         Json option = DEFAULTS()[k.level_key];
         if (sc.settings.contains(k.level_key)) option = sc.settings[k.level_key];
         option["level"] = "注意";
         sc.settings[k.level_key] = option;
       }},
      {"unrelated booking added elsewhere",
       [](Scenario& sc, const Kind&) { sc.bookings.push_back({"16:00", "16:30", "Dr2", "99", "患者Z", "小林"}); }},
      {"a booking moved to another time",
       [](Scenario& sc, const Kind& k) {
         // One minute is enough to change the finding without ending it. The staff pair still
         // overlaps at 9:01, the buffer gap grows from 2 to 3 and stays under 5, and the
         // counseling stretch now starts at 10:01 instead of 10:00.
         Booking& b = sc.bookings[static_cast<std::size_t>(k.bookings.back())];
         b.start = later(b.start, 1);
         b.end = later(b.end, 1);
       }},
      {"moved to another chair",
       [](Scenario& sc, const Kind& k) {
         // All bookings of the kind move together, because a pair that shares a chair or follows
         // on it would fall apart if one stayed behind.
         for (int i : k.bookings) sc.bookings[static_cast<std::size_t>(i)].chair = k.spare_chair;
       }},
      {"another staff member",
       [](Scenario& sc, const Kind& k) {
         // Both bookings of a pair get the same new name, so the staff conflict remains and only
         // its person differs. 高橋 appears nowhere else in the base list and causes no further
         // conflict.
         for (int i : k.bookings) sc.bookings[static_cast<std::size_t>(i)].staff = "高橋";
       }},
      {"another patient",
       [](Scenario& sc, const Kind& k) {
         // One patient's pair stays one patient's; other kinds change one booking.
         const bool same_patient = k.category == Category::kPatientDoubleBooking;
         for (int i : k.bookings) {
           // Giving both bookings of a staff or chair pair one patient would end the conflict, as
           // the same patient is exempt there. Only the last one changes, while the double-booked
           // patient must change on both.
           if (!same_patient && i != k.bookings.back()) continue;
           sc.bookings[static_cast<std::size_t>(i)].patient_no = "77";
           sc.bookings[static_cast<std::size_t>(i)].name = "患者Q";
         }
       }},
      {"another day", [](Scenario& sc, const Kind&) { sc.date = "令和8.07.07"; }},
  };
  return kChanges;
}

// Expected form of a key: sixteen lower-case hexadecimal digits and nothing else, as it is used
// with a full match.
const std::string kHex16 = "[0-9a-f]{16}";

// The key of the one finding of the kind's category in the list's result.
std::string key_of(const Scenario& sc, const Kind& k, std::string* message) {
  // Kept in a variable because the pointers found next lead into it.
  const PatrolResult r = run(sc);
  const std::vector<const Issue*> found = of_category(r, k.category);
  // With none there is no key, and with several it would be open which one to compare, so a change
  // that adds or removes a finding shows up here.
  if (found.size() != 1) {
    // ASSERT macros cannot be used in a function that returns a value, so this records the failure
    // and goes on. The empty key returned next also fails the format test, and the message is left
    // untouched.
    ADD_FAILURE() << found.size() << " findings of the kind";
    return "";
  }
  *message = found[0]->message;
  return finding_key(*found[0]);
}

// States what a finding's identity rests on. For kinds that name bookings it is the day and the
// content of those bookings; the order of the pair, the level and other bookings do not enter. A
// finding thus stays recognisable when the list is checked again, and becomes a new one when its
// bookings are edited.
TEST(FindingKeyTest, WhatKeepsAndWhatChangesTheKey) {
  // The numbers are rows of base(), and the last value is a chair that no base booking uses.
  const Kind staff{"staff double booking", Category::kStaffDoubleBooking, {0, 1}, "staff_double_booking", "Dr2"};
  const Kind chair{"chair sharing", Category::kChairSharing, {2, 3}, "", "Dr2"};
  const Kind buffer{"chair buffer", Category::kChairBuffer, {4, 5}, "chair_buffer", "Dr2"};
  const Kind patient{"patient double booking", Category::kPatientDoubleBooking, {6, 7}, "", "Dr2"};
  const Kind procedure{"procedure empty", Category::kProcedureMissing, {8}, "", "Dr2"};
  // The spare chair must be a counseling room, since on a treatment chair these bookings would
  // drop out of the count and the finding would vanish.
  const Kind counseling{"too many counselings at once", Category::kCounselingCount, {9, 10}, "", "カウンセリング2"};
  struct Case {
    // Points to the kinds above, which live as long as the table.
    const Kind* kind;
    std::string change;
    // Whether the key after the change must equal the key before it. Both directions matter: a key
    // that never changed would pass the true rows alone.
    bool same;
  };
  const std::vector<Case> cases = {
      {&staff, "checked again", true},
      {&staff, "pair named the other way round", true},
      {&staff, "level changed in the settings", true},
      {&staff, "unrelated booking added elsewhere", true},
      {&staff, "a booking moved to another time", false},
      {&staff, "moved to another chair", false},
      {&staff, "another staff member", false},
      {&staff, "another patient", false},
      {&staff, "another day", false},
      {&chair, "checked again", true},
      {&chair, "pair named the other way round", true},
      {&chair, "unrelated booking added elsewhere", true},
      {&chair, "a booking moved to another time", false},
      {&chair, "moved to another chair", false},
      {&chair, "another staff member", false},
      {&chair, "another patient", false},
      {&chair, "another day", false},
      {&buffer, "checked again", true},
      {&buffer, "level changed in the settings", true},
      {&buffer, "unrelated booking added elsewhere", true},
      {&buffer, "a booking moved to another time", false},
      {&buffer, "moved to another chair", false},
      {&buffer, "another patient", false},
      {&patient, "checked again", true},
      {&patient, "pair named the other way round", true},
      {&patient, "unrelated booking added elsewhere", true},
      {&patient, "a booking moved to another time", false},
      {&patient, "moved to another chair", false},
      {&patient, "another staff member", false},
      {&patient, "another patient", false},
      {&patient, "another day", false},
      {&procedure, "checked again", true},
      {&procedure, "unrelated booking added elsewhere", true},
      {&procedure, "a booking moved to another time", false},
      {&procedure, "moved to another chair", false},
      {&procedure, "another staff member", false},
      {&procedure, "another patient", false},
      {&procedure, "another day", false},
      // Without bookings the finding is its stretch of time: who is booked
      // in it does not matter, when it is does.
      {&counseling, "checked again", true},
      {&counseling, "unrelated booking added elsewhere", true},
      {&counseling, "moved to another chair", true},
      {&counseling, "another staff member", true},
      {&counseling, "another patient", true},
      {&counseling, "a booking moved to another time", false},
      {&counseling, "another day", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->name + ": " + c.change);
    std::string base_message, changed_message;
    // The base list is made new for each side and each row, so a change cannot leak into the next
    // case.
    const std::string before = key_of(base(), *c.kind, &base_message);
    Scenario changed = base();
    // at throws on a name the map does not hold, so a misspelt change stops the test instead of
    // running as no change.
    changes().at(c.change)(changed, *c.kind);
    const std::string after = key_of(changed, *c.kind, &changed_message);
    // Tested on both sides before the comparison, because two empty keys would also count as
    // equal.
    EXPECT_TRUE(text::Regex(kHex16).full_match(before)) << before;
    EXPECT_TRUE(text::Regex(kHex16).full_match(after)) << after;
    // Both messages are printed, since the keys alone do not show what differed between the two
    // findings.
    EXPECT_EQ(before == after, c.same) << base_message << "\n" << changed_message;
    // The reversed pair is really named the other way round.
    if (c.change == "pair named the other way round") {
      // Without this, a swap that had no effect would leave the key the same for the wrong reason.
      EXPECT_NE(base_message, changed_message);
    }
  }
}

// Two findings of one check never share a key unless they say the same: a
// booking with two findings of different kinds, a pair double-booked under
// two staff members, one booking failing two tests of one kind.
TEST(FindingKeyTest, DifferentFindingsOnTheSameBookingsDiffer) {
  // Puts 田中 on the schedule all day as DH, so that in the last row the role test for Dr has a
  // known role to refuse.
  const ShiftSchedule shift = month_schedule("2026-07", {6}, {{"田中", "DH", "9:00", "18:00"}});
  struct Case {
    std::string what;
    Scenario sc;
    std::vector<Category> categories;
    // Findings expected in the listed categories, counted with repeats, so that equal keys cannot
    // hide a missing finding.
    std::size_t findings;
    std::size_t keys;  // distinct keys among them
  };
  // The same pair under 院長 and under TC gives two findings and two keys, so the person is part of
  // the key. TC written in both widths meets TC twice and gives two findings but one key, as the
  // name enters in normalised form. Refused once for the name and once for the role, one booking
  // gives two findings of a single category that still need two keys.
  const std::vector<Case> cases = {
      {"no staff and no procedure: two kinds on one booking",
       {D, {{"9:00", "9:30", "DH1", "1", "患者A", "", ""}}},
       {Category::kStaffMissing, Category::kProcedureMissing}, 2, 2},
      {"one pair double-booked under two staff members",
       {D, {{"9:00", "9:30", "DH1", "1", "患者A", "院長、TC"}, {"9:15", "9:45", "DH2", "2", "患者B", "院長、TC"}}},
       {Category::kStaffDoubleBooking}, 2, 2},
      {"one person written two ways is one person",
       {D, {{"9:00", "9:30", "DH1", "1", "患者A", "TC ＴＣ"}, {"9:15", "9:45", "DH2", "2", "患者B", "TC"}}},
       {Category::kStaffDoubleBooking}, 2, 1},
      {"one booking failing the staff and the role test of its rule",
       {D, {{"9:00", "9:30", "Dr1", "1", "患者A", "田中"}},
        {{"treatment_constraints",
          {{"enabled", true},
           {"rules", Json::array({{{"keyword", "SC"}, {"allowed_staff", {"院長"}}, {"allowed_roles", {"Dr"}}}})}}}},
        &shift},
       {Category::kTreatmentStaff}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PatrolResult r = run(c.sc);
    std::set<std::string> keys;
    std::size_t findings = 0;
    for (const Issue& i : r.issues) {
      // Other checks may report on the same bookings; they are left out so the counts cover the
      // tested categories only.
      if (std::find(c.categories.begin(), c.categories.end(), i.category) == c.categories.end()) continue;
      ++findings;
      // The set drops repeated keys, which is why the findings are counted separately above.
      keys.insert(finding_key(i));
    }
    EXPECT_EQ(findings, c.findings);
    // Fewer keys than expected means two different findings have merged; more means one person's
    // two spellings were told apart.
    EXPECT_EQ(keys.size(), c.keys);
  }
}

}  // namespace
}  // namespace sorune
