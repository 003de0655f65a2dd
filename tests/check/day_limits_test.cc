// The bounds of one day: more bookings than any clinic has fail the run, and
// each kind of finding that pairs two bookings lists the day's first pairs
// and then one closing line with the number of the rest.
#include "check/day_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "engine_fixture.h"

namespace sorune {
namespace {

using testing::Booking;
using testing::day_of;
using testing::messages_in;
using testing::settings_with;

const std::string D = "令和8.07.06";

std::string closing(const std::string& date, int more) {
  return date + " ほか " + std::to_string(more) + " 件（この日は重なりが多すぎるため、最初の 100 件だけを載せています）";
}

// `n` bookings 10:00-10:30 on `chair` (on chairs X0, X1… when it is empty,
// which are neither treatment chairs nor rooms), of patients tag0, tag1…,
// each with a staff member of its own unless `staff` names one for all.
std::vector<Booking> crowd(int n, const std::string& chair, const std::string& tag = "", const std::string& staff = "") {
  std::vector<Booking> out;
  for (int i = 0; i < n; ++i) {
    const std::string k = tag + std::to_string(i);
    out.push_back({"10:00", "10:30", chair.empty() ? "X" + std::to_string(i) : chair, k, "患者" + k,
                   staff.empty() ? "担当" + k : staff});
  }
  return out;
}

std::vector<Booking> joined(std::vector<std::vector<Booking>> parts) {
  std::vector<Booking> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DayLimitTest, MoreBookingsThanAnyClinicFailTheRun) {
  const Settings s = settings_with();
  std::vector<AppointmentRecord> recs = day_of(D, crowd(static_cast<int>(MAX_BOOKINGS_PER_DAY), "訪問"));
  const std::vector<AppointmentRecord> other_day = day_of("令和8.07.07", crowd(10, "訪問"));
  recs.insert(recs.end(), other_day.begin(), other_day.end());
  EXPECT_NO_THROW(patrol(recs, nullptr, &s));

  recs.push_back(recs.front());
  try {
    patrol(recs, nullptr, &s);
    FAIL() << "no failure";
  } catch (const ReadError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("予約日「令和8.07.06」の予約が 2001 件"), std::string::npos) << message;
    EXPECT_NE(message.find("2000 件まで"), std::string::npos) << message;
  }

  // A date column the configuration misses leaves every date empty.
  std::vector<AppointmentRecord> undated = day_of("", crowd(static_cast<int>(MAX_BOOKINGS_PER_DAY) + 1, "訪問"));
  try {
    patrol(undated, nullptr, &s);
    FAIL() << "no failure";
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("予約日が空欄の予約が 2001 件"), std::string::npos) << e.what();
  }
}

struct CapCase {
  std::string what;
  Category category;
  std::vector<Booking> bookings;
  std::size_t listed;  // findings listed before the closing line
  int more;            // 0: no closing line
};

TEST(PairCapTest, EachKindListsTheFirstPairsOfTheDay) {
  std::vector<Booking> one_patient = crowd(16, "");
  for (Booking& b : one_patient) {
    b.patient_no = "7";
    b.name = "患者G";
  }
  // 91 + 6 + 3 pairs on three chairs: exactly the cap, over the day's chairs.
  const std::vector<Booking> at_cap = joined({crowd(14, "DH1", "a"), crowd(4, "DH2", "b"), crowd(3, "DH3", "c")});
  const std::vector<Booking> past_cap = joined({at_cap, crowd(2, "DH4", "d")});
  // One field naming its person 150 times: each naming pairs on its own.
  std::string named = "田中";
  for (int i = 1; i < 150; ++i) named += "、田中";
  const std::vector<Booking> repeated = {{"10:00", "10:30", "DH1", "1", "患者A", named},
                                         {"10:00", "10:30", "DH2", "2", "患者B", "田中"}};

  const std::vector<CapCase> cases = {
      {"120 pairs on one chair", Category::kChairSharing, crowd(16, "DH1"), 100, 20},
      {"exactly the cap, over three chairs", Category::kChairSharing, at_cap, 100, 0},
      {"one pair past the cap", Category::kChairSharing, past_cap, 100, 1},
      {"one staff member on 16 chairs", Category::kStaffDoubleBooking, crowd(16, "", "", "田中"), 100, 20},
      {"one patient on 16 chairs", Category::kPatientDoubleBooking, one_patient, 100, 20},
      {"few pairs: all listed", Category::kChairSharing, crowd(5, "DH1"), 10, 0},
      {"a person named 150 times in one field", Category::kStaffDoubleBooking, repeated, 100, 50},
  };
  const Settings s = settings_with();
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> got = messages_in(patrol(day_of(D, c.bookings), nullptr, &s), c.category);
    ASSERT_EQ(got.size(), c.listed + (c.more ? 1 : 0));
    for (std::size_t i = 0; i < c.listed; ++i) EXPECT_EQ(got[i].find(" ほか "), std::string::npos) << got[i];
    if (c.more) {
      EXPECT_EQ(got.back(), closing(D, c.more));
    }
  }
}

TEST(PairCapTest, ListedPairsAreTheFirstInTheUsualOrder) {
  const Settings s = settings_with();
  const std::vector<std::string> got = messages_in(patrol(day_of(D, crowd(16, "DH1")), nullptr, &s), Category::kChairSharing);
  ASSERT_EQ(got.size(), 101u);
  // Pairs (0,1) … (0,15), (1,2) … : the hundredth is (9,10).
  EXPECT_EQ(got[0], D + " DH1: 10:00～10:30 患者0(0/SC) と 10:00～10:30 患者1(1/SC) が同じチェアで重なっています");
  EXPECT_EQ(got[99], D + " DH1: 10:00～10:30 患者9(9/SC) と 10:00～10:30 患者10(10/SC) が同じチェアで重なっています");
}

TEST(PairCapTest, EveryDayHasItsOwnCapAndTheKindsLevel) {
  Settings s = settings_with({{"staff_double_booking", {{"enabled", true}, {"level", "注意"}}}});
  std::vector<AppointmentRecord> recs = day_of(D, crowd(16, "", "", "田中"));
  const std::vector<AppointmentRecord> next = day_of("令和8.07.07", crowd(15, "", "", "田中"));
  recs.insert(recs.end(), next.begin(), next.end());
  const std::vector<Issue> got = testing::issues_in(patrol(recs, nullptr, &s), Category::kStaffDoubleBooking);
  ASSERT_EQ(got.size(), 202u);
  EXPECT_EQ(got[100].message, closing(D, 20));
  EXPECT_EQ(got[201].message, closing("令和8.07.07", 5));
  EXPECT_EQ(got[100].level, Severity::note());
}

TEST(PairCapTest, FirstVisitLinksAndDoubleBookingsOfOnePatient) {
  // A first-visit DH booking holding 101 Dr bookings of the same patient:
  // 101 links, and 5,050 double bookings among the Dr bookings.
  std::vector<Booking> b = {{"10:00", "11:00", "DH1", "7", "患者G", "佐藤", "初診"}};
  for (int i = 0; i < 101; ++i) b.push_back({"10:15", "10:45", "Dr1", "7", "患者G", "院長", "初診"});
  const Settings s = settings_with();
  const PatrolResult r = patrol(day_of(D, b), nullptr, &s);
  const std::vector<InfoBlock> links = testing::blocks_with(r, InfoKind::kFirstVisitLinks);
  ASSERT_EQ(links.size(), 1u);
  ASSERT_EQ(links[0].lines.size(), 101u);
  EXPECT_EQ(links[0].lines[0], "  患者G(7): 10:00～11:00[DH1] + 10:15～10:45[Dr1]");
  EXPECT_EQ(links[0].lines[100], "  ほか 1 件（この日は重なりが多すぎるため、最初の 100 件だけを載せています）");
  const std::vector<std::string> doubles = messages_in(r, Category::kPatientDoubleBooking);
  ASSERT_EQ(doubles.size(), 101u);
  EXPECT_EQ(doubles.back(), closing(D, 4950));
}

}  // namespace
}  // namespace sorune
