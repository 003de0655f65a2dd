// Booking conflicts: staff double booking, chair sharing, chair buffer,
// concurrency limits and the patient checks, with whole messages.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace sorune {
namespace {

using testing::Booking;
using testing::day_of;
using testing::messages_in;
using testing::settings_with;

// The one day on which the lists of these tests lie. run_cases puts it in front of each expected
// message, so the tables leave it out.
const std::string D = "令和8.07.06";

// One row of a table: a list of bookings on day D, the settings it is checked under, and the full
// set of messages expected in one category.
struct ConflictCase {
  std::string what;
  // Top-level keys that replace the defaults; an empty value keeps the defaults. An option given
  // here replaces the whole default option, so a row naming only a level also drops enabled, which
  // the switched-off row relies on.
  Json settings;
  std::vector<Booking> bookings;
  // Only findings of this category are compared. The same bookings may raise others, which the row
  // neither expects nor reports.
  Category category;
  std::vector<std::string> messages;  // after the date and a space
};

// Runs each row through the whole patrol with no shift schedule and compares the messages of the
// row's category. A failing row does not stop the ones after it.
void run_cases(const std::vector<ConflictCase>& cases) {
  for (const ConflictCase& c : cases) {
    // Adds the row's description to a failure, since all rows fail at the same comparison below.
    SCOPED_TRACE(c.what);
    Settings s = settings_with(c.settings);
    PatrolResult r = patrol(day_of(D, c.bookings), nullptr, &s);
    std::vector<std::string> expected;
    for (const std::string& m : c.messages) expected.push_back(D + " " + m);
    // The lists must agree in order, number and repeats, not just in content. An empty expectation
    // means the category stays silent.
    EXPECT_EQ(messages_in(r, c.category), expected);
  }
}

// Pins when two bookings with a shared staff member conflict: the times must really overlap and
// the patients must differ. 9:00-9:30 and 9:15-9:45 share a quarter of an hour and are reported,
// while 10:00-10:30 and 10:30-11:00 only touch and are not.
TEST(StaffDoubleBookingTest, Cases) {
  // Names are matched after normalising, so half-width TC meets full-width ＴＣ, and the message
  // shows the spelling of the booking named first. Namings multiply: two in one field and two in
  // the other give 2 x 2 = 4 messages, two for each spelling of the first booking. Groups come in
  // text order of the staff key, which puts 佐藤 before 鈴木 although 鈴木 is booked first in the list.
  run_cases({
      {"two patients overlapping, earlier one named first",
       {},
       {{"9:15", "9:45", "DH2", "2", "患者B"}, {"9:00", "9:30", "DH1", "1", "患者A"}},
       Category::kStaffDoubleBooking,
       {"担当「田中」: 9:00～9:30[DH1] 患者A(1) と 9:15～9:45[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）"}},
      {"several staff on one booking: only the shared person",
       {},
       {{"10:00", "10:30", "DH1", "1", "患者A", "院長、TC"}, {"10:15", "10:45", "DH2", "2", "患者B", "ＴＣ"}},
       Category::kStaffDoubleBooking,
       {"担当「TC」: 10:00～10:30[DH1] 患者A(1) と 10:15～10:45[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）"}},
      {"one person written twice in one field meets itself",
       {},
       {{"10:00", "10:30", "DH1", "1", "患者A", "TC TC"}},
       Category::kStaffDoubleBooking,
       {}},
      {"a person named twice in one field pairs once per naming, with each naming of the other",
       {},
       {{"9:00", "9:30", "DH1", "1", "患者A", "TC ＴＣ"}, {"9:15", "9:45", "DH2", "2", "患者B", "TC、TC"}},
       Category::kStaffDoubleBooking,
       {"担当「TC」: 9:00～9:30[DH1] 患者A(1) と 9:15～9:45[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）",
        "担当「TC」: 9:00～9:30[DH1] 患者A(1) と 9:15～9:45[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）",
        "担当「ＴＣ」: 9:00～9:30[DH1] 患者A(1) と 9:15～9:45[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）",
        "担当「ＴＣ」: 9:00～9:30[DH1] 患者A(1) と 9:15～9:45[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）"}},
      {"bookings that only touch",
       {},
       {{"10:00", "10:30", "DH1", "1", "患者A"}, {"10:30", "11:00", "DH2", "2", "患者B"}},
       Category::kStaffDoubleBooking,
       {}},
      {"same patient on two chairs is no staff conflict",
       {},
       {{"10:00", "10:30", "DH1", "1", "患者A"}, {"10:00", "10:30", "Dr1", "1", "患者A"}},
       Category::kStaffDoubleBooking,
       {}},
      {"ignore_staff drops every name that begins with it, after norm",
       {{"staff_double_booking", {{"enabled", true}, {"level", "エラー"}, {"ignore_staff", {"ＴＣ"}}}}},
       {{"10:00", "10:30", "DH1", "1", "患者A", "TC"}, {"10:00", "10:30", "DH2", "2", "患者B", "TC2"},
        {"10:00", "10:30", "DH3", "3", "患者C", "ＴＣ"}},
       Category::kStaffDoubleBooking,
       {}},
      {"switched off",
       {{"staff_double_booking", {{"level", "エラー"}}}},
       {{"9:00", "9:30", "DH1", "1", "患者A"}, {"9:15", "9:45", "DH2", "2", "患者B"}},
       Category::kStaffDoubleBooking,
       {}},
      {"staff keys in text order, each pair once",
       {},
       {{"9:00", "10:00", "DH1", "1", "患者A", "鈴木"}, {"9:00", "10:00", "DH2", "2", "患者B", "鈴木"},
        {"9:00", "10:00", "DH3", "3", "患者C", "佐藤"}, {"9:30", "10:30", "DH4", "4", "患者D", "佐藤"}},
       Category::kStaffDoubleBooking,
       {"担当「佐藤」: 9:00～10:00[DH3] 患者C(3) と 9:30～10:30[DH4] 患者D(4) が重なっています（同じ人が同時に2か所）",
        "担当「鈴木」: 9:00～10:00[DH1] 患者A(1) と 9:00～10:00[DH2] 患者B(2) が重なっています（同じ人が同時に2か所）"}},
  });
}

TEST(StaffDoubleBookingTest, LevelFromSettingsCarriedThrough) {
  for (const std::string level : {"注意", "要確認"}) {
    Settings s = settings_with({{"staff_double_booking", {{"enabled", true}, {"level", level}}}});
    // The second booking needs a patient of its own. Both bookings take the default staff member,
    // and with the default patient on both as well they would be one patient on two chairs, which
    // is no staff conflict.
    PatrolResult r = patrol(day_of(D, {{"9:00", "9:30", "DH1", "1"}, {"9:00", "9:30", "DH2", "2", "患者B"}}), nullptr, &s);
    auto found = testing::issues_in(r, Category::kStaffDoubleBooking);
    // Must stop the test here, because the lines below index the first finding.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].level.text(), level);
    // 注意 from the settings is the note level itself, any other text a level of its own.
    EXPECT_EQ(found[0].level.kind(), level == "注意" ? Severity::Kind::kNote : Severity::Kind::kCustom);
  }
}

// Pins the order of the chairs as well as the overlap rule. Treatment chairs come in the order the
// list first names them, Dr1 before DH1 here, and the counseling room follows although its
// bookings stand first in the list. The visit slot 訪問 never counts as a shared chair, even with
// two patients at the same time.
TEST(ChairSharingTest, Cases) {
  run_cases({
      {"two patients overlapping on one chair",
       {},
       {{"10:00", "10:30", "DH1", "1", "患者A", "田中", "SC"}, {"10:15", "10:45", "DH1", "2", "患者B", "佐藤", "PMTC"}},
       Category::kChairSharing,
       {"DH1: 10:00～10:30 患者A(1/SC) と 10:15～10:45 患者B(2/PMTC) が同じチェアで重なっています"}},
      {"same patient twice on a chair, and bookings that only touch",
       {},
       {{"10:00", "10:30", "DH1", "1", "患者A", "田中"}, {"10:15", "10:45", "DH1", "1", "患者A", "佐藤"},
        {"10:45", "11:00", "DH1", "2", "患者B", "鈴木"}},
       Category::kChairSharing,
       {}},
      {"chairs in order of first appearance, counseling rooms after treatment chairs",
       {},
       {{"10:00", "10:30", "カウンセリング1", "5", "患者E", "a"}, {"10:00", "10:30", "カウンセリング1", "6", "患者F", "b"},
        {"11:00", "11:30", "Dr1", "1", "患者A", "c"}, {"11:00", "11:30", "Dr1", "2", "患者B", "d"},
        {"11:00", "11:30", "DH1", "3", "患者C", "e"}, {"11:00", "11:30", "DH1", "4", "患者D", "f"}},
       Category::kChairSharing,
       {"Dr1: 11:00～11:30 患者A(1/SC) と 11:00～11:30 患者B(2/SC) が同じチェアで重なっています",
        "DH1: 11:00～11:30 患者C(3/SC) と 11:00～11:30 患者D(4/SC) が同じチェアで重なっています",
        "カウンセリング1: 10:00～10:30 患者E(5/SC) と 10:00～10:30 患者F(6/SC) が同じチェアで重なっています"}},
      {"special-slot chairs are left out",
       {},
       {{"10:00", "10:30", "訪問", "1", "患者A", "a"}, {"10:00", "10:30", "訪問", "2", "患者B", "b"}},
       Category::kChairSharing,
       {}},
  });
}

// A gap is the next start minus the previous end on one chair, reported from 0 up to but not
// including the required minutes. With 5 required, 10:30 to 10:32 is a gap of 2 and is reported,
// 10:30 to 10:35 is enough. An overlapping pair has no gap and is not reported here. Chairs come
// in text order, so DH1 precedes Dr1 although Dr1 is first in the list, unlike in the chair
// sharing test.
TEST(ChairBufferTest, Cases) {
  // All three keys are spelled out because the object replaces the default option as a whole.
  const Json on5 = {{"chair_buffer", {{"enabled", true}, {"minutes", 5}, {"level", "警告"}}}};
  run_cases({
      {"back to back is reported as a gap of 0",
       on5,
       {{"10:00", "10:30", "DH1", "1", "患者A", "a"}, {"10:30", "11:00", "DH1", "2", "患者B", "b"}},
       Category::kChairBuffer,
       {"DH1: 患者A(1) が10:30終了 → 患者B(2) が10:30開始。間隔0分（必要5分）"}},
      {"enough gap, the same patient, and overlapping pairs are skipped",
       on5,
       {{"10:00", "10:30", "DH1", "1", "患者A", "a"}, {"10:35", "11:00", "DH1", "2", "患者B", "b"},
        {"11:00", "11:30", "DH1", "2", "患者B", "c"}, {"11:20", "11:40", "DH1", "3", "患者C", "d"}},
       Category::kChairBuffer,
       {}},
      {"chairs in text order of their names",
       on5,
       {{"10:00", "10:30", "Dr1", "1", "患者A", "a"}, {"10:31", "11:00", "Dr1", "2", "患者B", "b"},
        {"10:00", "10:30", "DH1", "3", "患者C", "c"}, {"10:32", "11:00", "DH1", "4", "患者D", "d"}},
       Category::kChairBuffer,
       {"DH1: 患者C(3) が10:30終了 → 患者D(4) が10:32開始。間隔2分（必要5分）",
        "Dr1: 患者A(1) が10:30終了 → 患者B(2) が10:31開始。間隔1分（必要5分）"}},
      {"on but minutes missing: falls back to 0 and stays silent",
       {{"chair_buffer", {{"enabled", true}}}},
       {{"10:00", "10:30", "DH1", "1", "患者A", "a"}, {"10:30", "11:00", "DH1", "2", "患者B", "b"}},
       Category::kChairBuffer,
       {}},
  });
  // The two back-to-back bookings are no chair sharing.
  Settings s = settings_with(on5);
  // Two different patients are needed for this to prove anything: one patient twice on a chair is
  // not reported as sharing even when the times overlap.
  PatrolResult r = patrol(day_of(D, {{"10:00", "10:30", "DH1", "1"}, {"10:30", "11:00", "DH1", "2", "患者B"}}), nullptr, &s);
  EXPECT_TRUE(messages_in(r, Category::kChairSharing).empty());
}

// Makes n bookings at the same time on one chair, each with a patient and staff member of its own.
// The numbers restart at 100 in each call, so joined groups repeat patients; that does no harm in
// the concurrency rows, which count bookings and not people.
std::vector<Booking> many(int n, const std::string& start, const std::string& end, const std::string& chair = "DH1") {
  std::vector<Booking> out;
  for (int i = 0; i < n; ++i) {
    // The same number goes into the patient number, the patient name and the staff name: the first
    // booking is patient 100, 患者100, with スタッフ100.
    std::string no = std::to_string(100 + i);
    out.push_back({start, end, chair, no, "患者" + no, "スタッフ" + no});
  }
  return out;
}

// Joins two groups in list order so a row can be written as a sum. It is found because the tests
// stand in the same namespace; the vector's own type would not lead the compiler here.
std::vector<Booking> operator+(std::vector<Booking> a, const std::vector<Booking>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A stretch is reported while the count is above the limit, not when it merely reaches it. With a
// limit of 3, three bookings from 10:00 to 11:00 are allowed; a fourth from 10:15 to 10:45 makes
// four, so the stretch is 10:15 to 10:45.
TEST(ConcurrencyTest, Cases) {
  // The peak belongs to its own stretch: 4 bookings from 10:00 plus 2 inside them give 6, while
  // the 3 at 14:00 form a second stretch with a peak of 3. At 10:30 ends count before starts, so
  // three bookings followed by three more never make six. Counseling adds up over the rooms, 2 + 1
  // = 3 over a limit of 2, and visits do not count.
  run_cases({
      {"ten at once over nine", {}, many(10, "10:00", "10:30"), Category::kTreatmentCount,
       {"10:00～10:30: 治療予約数が上限9を超えています（最大10件）"}},
      {"two separate intervals, each with its own peak",
       {{"max_treatment", 2}},
       many(4, "10:00", "10:30") + many(2, "10:10", "10:20") + many(3, "14:00", "14:30"),
       Category::kTreatmentCount,
       {"10:00～10:30: 治療予約数が上限2を超えています（最大6件）",
        "14:00～14:30: 治療予約数が上限2を超えています（最大3件）"}},
      {"bookings that only touch are never simultaneous",
       {{"max_treatment", 3}},
       many(3, "10:00", "10:30") + many(3, "10:30", "11:00"),
       Category::kTreatmentCount,
       {}},
      {"the interval runs from the count passing the limit to its return",
       {{"max_treatment", 3}},
       many(3, "10:00", "11:00") + many(1, "10:15", "10:45"),
       Category::kTreatmentCount,
       {"10:15～10:45: 治療予約数が上限3を超えています（最大4件）"}},
      {"counseling rooms against their own limit",
       {},
       many(2, "10:00", "10:30", "カウンセリング1") + many(1, "10:10", "10:20", "カウンセリング2") +
           many(3, "10:00", "10:30", "訪問"),
       Category::kCounselingCount,
       {"10:10～10:20: カウンセリング数が上限2を超えています（最大3件）"}},
  });
}

// Pins who counts as one patient and which overlaps are excused. A number made of digits,
// full-width ones included, identifies the patient whatever the name; A12 with names X and Y is
// two patients; without a number the name decides.
TEST(PatientTest, Cases) {
  // A first-visit pair is excused only while the Dr booking lies inside the DH one: 10:15-10:45
  // fits into 10:00-11:00, 10:15-11:15 does not and is reported. For the same-day check, bookings
  // that touch merge into one block, and a patient with several blocks gets one message naming
  // them all. That message keeps the start as written, 9:00, but pads the end to 09:30.
  run_cases({
      {"same patient on two chairs at once",
       {},
       {{"10:00", "10:30", "DH1", "123", "患者A", "田中", "SC"}, {"10:00", "10:30", "DH2", "123", "患者A", "田中", "PMTC"}},
       Category::kPatientDoubleBooking,
       {"患者A(123): 10:00～10:30[DH1/SC] と 10:00～10:30[DH2/PMTC] が重複"}},
      {"first-visit pair inside its DH booking is no error",
       {},
       {{"10:00", "11:00", "DH1", "7", "患者A", "田中", "初診"}, {"10:15", "10:45", "Dr1", "7", "患者A", "院長", "診察"}},
       Category::kPatientDoubleBooking,
       {}},
      {"first-visit pair whose Dr booking runs past the DH one",
       {},
       {{"10:00", "11:00", "DH1", "7", "患者A", "田中", "初診"}, {"10:15", "11:15", "Dr1", "7", "患者A", "院長", "診察"}},
       Category::kPatientDoubleBooking,
       {"患者A(7): 10:00～11:00[DH1/初診] と 10:15～11:15[Dr1/診察] が重複"}},
      {"first-visit linking without enabled is off",
       {{"shoshin_link", {{"outer_role", "DH"}, {"inner_role", "Dr"}, {"keyword", "初診"}}}},
       {{"10:00", "11:00", "DH1", "7", "患者A", "田中", "初診"}, {"10:15", "10:45", "Dr1", "7", "患者A", "院長", "診察"}},
       Category::kPatientDoubleBooking,
       {"患者A(7): 10:00～11:00[DH1/初診] と 10:15～10:45[Dr1/診察] が重複"}},
      {"separate times of the day: stored start text, end always HH:MM",
       {},
       {{"9:00", "9:30", "DH1", "5", "患者A"}, {"14:00", "14:30", "DH2", "5", "患者A"}},
       Category::kPatientSameDay,
       {"患者A(5): 9:00～09:30[DH1] と 14:00～14:30[DH2] が離れた時間に入っています（消し忘れの可能性）"}},
      {"touching bookings form one block",
       {},
       {{"9:00", "9:30", "DH1", "5", "患者A"}, {"9:30", "10:00", "Dr1", "5", "患者A"}},
       Category::kPatientSameDay,
       {}},
      {"a number with letters keys by number and name; no number keys by name",
       {},
       {{"9:00", "9:30", "DH1", "A12", "X"}, {"14:00", "14:30", "DH2", "A12", "Y"},
        {"9:00", "9:30", "DH3", "", "Z"}, {"11:00", "11:30", "DH3", "", "Z"}, {"12:00", "12:30", "DH4", "", "Z"}},
       Category::kPatientSameDay,
       {"Z(:Z): 9:00～09:30[DH3] と 11:00～11:30[DH3] と 12:00～12:30[DH4] が離れた時間に入っています（消し忘れの可能性）"}},
      {"full-width digits are a number",
       {},
       {{"9:00", "9:30", "DH1", "１２", "X"}, {"14:00", "14:30", "DH2", "１２", "Y"}},
       Category::kPatientSameDay,
       {"X(１２): 9:00～09:30[DH1] と 14:00～14:30[DH2] が離れた時間に入っています（消し忘れの可能性）"}},
  });
}

// One patient on two chairs with the same staff member is one mistake and must give one finding,
// not a staff conflict on top of it.
TEST(PatientTest, SamePatientOnTwoChairsRaisesOnlyThePatientIssue) {
  Settings s = settings_with();
  PatrolResult r =
      patrol(day_of(D, {{"10:00", "10:30", "DH1", "9", "患者A", "田中"}, {"10:10", "10:20", "DH2", "9", "患者A", "田中"}}),
             nullptr, &s);
  // Both bookings carry 田中 and overlap from 10:10 to 10:20, so only the rule about the same
  // patient keeps this list empty.
  EXPECT_TRUE(messages_in(r, Category::kStaffDoubleBooking).empty());
  EXPECT_TRUE(messages_in(r, Category::kChairSharing).empty());
  EXPECT_EQ(messages_in(r, Category::kPatientDoubleBooking).size(), 1u);
}

// Follows one linked pair through three results: it appears as an information block, raises no
// double booking, and still counts as a time block when compared with the afternoon booking. The
// procedure 初診カウンセリング shows that the keyword may be just a part of the text.
TEST(PatientTest, FirstVisitBlockAndIssueOrder) {
  Settings s = settings_with();
  // The Dr booking comes first in the list and shares the start: the DH
  // booking is still the outer one.
  PatrolResult r = patrol(day_of(D, {{"10:00", "10:30", "Dr1", "7", "患者A", "院長", "診察"},
                                     {"10:00", "11:00", "DH1", "7", "患者A", "田中", "初診カウンセリング"},
                                     {"14:00", "14:30", "DH1", "7", "患者A", "田中", "SC"}}),
                          nullptr, &s);
  auto blocks = testing::blocks_with(r, InfoKind::kFirstVisitLinks);
  // Must stop the test before the first block is indexed.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], (InfoBlock{InfoKind::kFirstVisitLinks, D + " 初診連携予約（DH枠+Dr枠の重なり・正常運用）",
                                  {"  患者A(7): 10:00～11:00[DH1] + 10:00～10:30[Dr1]"}, D}));
  EXPECT_TRUE(messages_in(r, Category::kPatientDoubleBooking).empty());
  // The linked pair merges into one block that runs to the later end, 10:00 to 11:00, and names
  // both chairs. The link excuses the overlap only, so the booking at 14:00 is still reported.
  EXPECT_EQ(messages_in(r, Category::kPatientSameDay),
            std::vector<std::string>{D + " 患者A(7): 10:00～11:00[Dr1/DH1] と 14:00～14:30[DH1] が離れた時間に入っています（消し忘れの可能性）"});
}

// Reads the order of the checks off a single day that sets off five of them once each. 田中 has
// patients A and B from 10:15 to 10:30, which is a staff conflict and also sharing on DH1. B
// leaves at 11:00 and C starts at 11:02, a gap of 2 out of 5. Patient A comes at 10:00 and again
// at 14:00.
TEST(ConflictOrderTest, StepsAppendInDayOrder) {
  // A limit of 1 makes the two bookings from 10:15 to 10:30 already one too many, so the count
  // joins in without a large crowd.
  Settings s = settings_with({{"chair_buffer", {{"enabled", true}, {"minutes", 5}, {"level", "警告"}}},
                              {"max_treatment", 1}});
  PatrolResult r = patrol(day_of(D, {{"14:00", "14:30", "DH2", "1", "患者A", "高橋"},
                                     {"10:00", "10:30", "DH1", "1", "患者A", "田中"},
                                     {"10:15", "10:45", "DH1", "2", "患者B", "田中"},
                                     {"10:45", "11:00", "DH1", "2", "患者B", "鈴木"},
                                     {"11:02", "11:30", "DH1", "3", "患者C", "佐藤"}}),
                          nullptr, &s);
  // Only the categories are kept, since the wording is tested above. The comparison still fixes
  // the number, as a second finding of one kind would lengthen the list.
  std::vector<Category> categories;
  for (const Issue& i : r.issues) categories.push_back(i.category);
  EXPECT_EQ(categories, (std::vector<Category>{Category::kStaffDoubleBooking, Category::kChairSharing, Category::kChairBuffer,
                                                  Category::kTreatmentCount, Category::kPatientSameDay}));
}

}  // namespace
}  // namespace sorune
