/*
 * Checks how text and values turn into local or UTC dates, how tick counts convert to calendar
 * parts and back, and how lengths of time are read as seconds. The date tests share a fixture that
 * sets the time zone before each one, because local readings and UTC conversions depend on it.
 * Their expected values are built from calendar parts with FromParts, the conversion that the
 * round-trip test checks by itself.
 */
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Dates read as local time; a fixed zone keeps the expected values exact.
class DatesTest : public ::testing::Test {
 protected:
  // ICU keeps its own default zone, so a change of TZ may not reach it until the host zone is
  // detected again and adopted. adoptDefault takes ownership of the zone object, so nothing
  // deletes it here.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
  }
};

// The fraction f is in ticks, ten million to the second, so .25 s is 2'500'000. The result is
// dereferenced unchecked: the parts must form a real date, as FromParts comes back empty for
// others.
int64_t Ticks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int64_t f = 0) {
  return *DateTicks::FromParts({y, mo, d, h, mi, s, f});
}

// Text without a zone is taken as Berlin time as it stands; text with one is converted.
// 16:30+05:30 is 11:00 UTC, which is 12:00 in Berlin in November.
TEST_F(DatesTest, ReadsLocalDates) {
  struct Case {
    std::u16string text;
    int64_t local;
  } cases[] = {
      {u"2026-11-22", Ticks(2026, 11, 22)},
      {u"  2026-11-22  ", Ticks(2026, 11, 22)},
      {u"2026-11-22T16:30:00", Ticks(2026, 11, 22, 16, 30)},
      {u"2026-11-22T16:30:00.25", Ticks(2026, 11, 22, 16, 30, 0, 2'500'000)},
      {u"2026-11-22T16:30:00Z", Ticks(2026, 11, 22, 17, 30)},  // CET is UTC+1
      {u"2026-07-01T12:00:00Z", Ticks(2026, 7, 1, 14, 0)},     // CEST is UTC+2
      {u"2026-11-22T16:30:00+05:30", Ticks(2026, 11, 22, 12, 0)},
      {u"2026-11-19 09:00", Ticks(2026, 11, 19, 9, 0)},
      {u"11/22/2026", Ticks(2026, 11, 22)},
      {u"22 Nov 2026", Ticks(2026, 11, 22)},
      {u"November 22, 2026", Ticks(2026, 11, 22)},
      {u"Sun, 22 Nov 2026 16:30:00 GMT", Ticks(2026, 11, 22, 17, 30)},
      {u"nov 22 2026 4:30 pm", Ticks(2026, 11, 22, 16, 30)},
      {u"2024-02-29", Ticks(2024, 2, 29)},
  };
  for (const Case& c : cases) {
    Value date;
    ASSERT_TRUE(Dates::TryRead(c.text, date)) << Encode(c.text);
    EXPECT_EQ(date.GetDateKind(), DateKind::Local);
    EXPECT_EQ(date.Ticks(), c.local) << Encode(c.text);
  }
}

TEST_F(DatesTest, RefusesNonDates) {
  // A slash date is read month first, so 22/11/2026 has no valid month. A bare year or a month
  // without a day is too little, and words after a full date spoil it.
  for (auto t : {u"2026", u"2026-02-30", u"22/11/2026", u"", u"   ", u"12.5", u"tomorrow",
                 u"2026-11-22 25:00", u"2025-02-29", u"Nov 2026", u"2026-11-22 extra"}) {
    Value date;
    EXPECT_FALSE(Dates::TryRead(t, date)) << Encode(t);
  }
}

TEST_F(DatesTest, TimeAloneFallsOnToday) {
  Value date;
  ASSERT_TRUE(Dates::TryRead(u"16:30", date));
  int64_t now = DateTicks::NowUtc();
  // Near midnight Berlin and UTC are on different days, so the local offset is added before the
  // day is taken.
  DateParts today = DateTicks::ToParts(now + DateTicks::LocalOffsetAtUtc(now));
  DateParts read = DateTicks::ToParts(date.Ticks());
  EXPECT_EQ(read.Day, today.Day);
  EXPECT_EQ(read.Hour, 16);
  EXPECT_EQ(read.Minute, 30);
}

TEST_F(DatesTest, UtcAndStoredTimes) {
  Value utc;
  ASSERT_TRUE(Dates::TryReadUtc(Value::Text(u"2026-11-22 10:00"), utc));
  EXPECT_EQ(utc.GetDateKind(), DateKind::Utc);
  // The text has no zone, so it counts as Berlin time: 10:00 less one hour.
  EXPECT_EQ(utc.Ticks(), Ticks(2026, 11, 22, 9, 0));
  ASSERT_TRUE(Dates::TryReadUtc(Value::Date(Ticks(2026, 7, 1, 12), DateKind::Local), utc));
  EXPECT_EQ(utc.Ticks(), Ticks(2026, 7, 1, 10));
  // The same ticks marked Utc pass through unchanged, while the Local value above lost the two
  // hours of summer time.
  ASSERT_TRUE(Dates::TryReadUtc(Value::Date(Ticks(2026, 7, 1, 12), DateKind::Utc), utc));
  EXPECT_EQ(utc.Ticks(), Ticks(2026, 7, 1, 12));
  // 02:30 on the last Sunday of March does not exist in Berlin and happens twice on the last
  // Sunday of October; both convert with the offset in force before the change.
  ASSERT_TRUE(Dates::TryReadUtc(Value::Date(Ticks(2026, 3, 29, 2, 30), DateKind::Local), utc));
  // The winter offset of one hour applies: 02:30 becomes 01:30 UTC.
  EXPECT_EQ(utc.Ticks(), Ticks(2026, 3, 29, 1, 30));
  ASSERT_TRUE(Dates::TryReadUtc(Value::Date(Ticks(2026, 10, 25, 2, 30), DateKind::Local), utc));
  // The summer offset of two hours applies, which picks the first of the two moments: 00:30 UTC.
  EXPECT_EQ(utc.Ticks(), Ticks(2026, 10, 25, 0, 30));
  EXPECT_FALSE(Dates::TryReadUtc(Value::Number(5), utc));

  // Stored text without a zone is taken as UTC, so 10:00 stays 10:00, where TryReadUtc above made
  // 09:00 of the same text.
  auto stored = Dates::ReadStored(u"2026-11-22 10:00");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Ticks(), Ticks(2026, 11, 22, 10, 0));
  EXPECT_EQ(stored->GetDateKind(), DateKind::Utc);
  EXPECT_EQ(Dates::ReadStored(u"2026-11-22T10:00:00+02:00")->Ticks(), Ticks(2026, 11, 22, 8, 0));
  // A missing or unreadable stored text gives an empty result and no exception.
  EXPECT_FALSE(Dates::ReadStored(std::nullopt));
  EXPECT_FALSE(Dates::ReadStored(u"not a date"));
}

TEST(DateTicksTest, RoundTripsAndLimits) {
  for (int64_t t : {int64_t{0}, Ticks(2026, 11, 22, 16, 30, 5, 1234567), DateTicks::kMax,
                    Ticks(2000, 2, 29, 23, 59, 59, 9999999), DateTicks::kUnixEpoch}) {
    DateParts p = DateTicks::ToParts(t);
    EXPECT_EQ(*DateTicks::FromParts(p), t);
  }
  EXPECT_EQ(Ticks(1970, 1, 1), DateTicks::kUnixEpoch);
  EXPECT_EQ(DateTicks::DayOfWeek(Ticks(2026, 11, 22)), 0);  // a Sunday
  EXPECT_FALSE(DateTicks::FromParts({10000, 1, 1}));
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000, used above, has one.
  EXPECT_FALSE(DateTicks::FromParts({1900, 2, 29}));
  EXPECT_EQ(Encode(DateTicks::IsoText(Ticks(2026, 1, 2, 3, 4, 5, 6))),
            "2026-01-02T03:04:05.0000006");
  // The offset is passed in ticks, and its sign goes in front of both hours and minutes.
  EXPECT_EQ(Encode(DateTicks::OffsetText(-DateTicks::kPerHour * 5 - DateTicks::kPerMinute * 30)),
            "-05:30");
}

TEST(DurationTest, Seconds) {
  double s = 0;
  ASSERT_TRUE(Duration::TrySeconds(Value::Number(90), s));
  EXPECT_EQ(s, 90);
  EXPECT_FALSE(Duration::TrySeconds(Value::Number(std::nan("")), s));
  EXPECT_FALSE(Duration::TrySeconds(Value(), s));
  // Seconds throws where TrySeconds returns false, and its second argument opens the message. Text
  // that can't be read is quoted; another kind of value is described, as the bool below.
  try {
    Duration::Seconds(Value::Text(u"soon"), u"The time-out");
    FAIL();
  } catch (const WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Argument");
    EXPECT_EQ(e.Message(),
              u"The time-out should be a length of time such as 30s, 5m or 1h30m (a plain number "
              u"is seconds), not 'soon'.");
  }
  try {
    Duration::Seconds(Value::Boolean(true), u"wait");
    FAIL();
  } catch (const WendrilException& e) {
    EXPECT_EQ(e.Message(),
              u"wait should be a length of time such as 30s, 5m or 1h30m (a plain number is "
              u"seconds), not a bool (true).");
  }
}

}  // namespace
}  // namespace Wendril::Core
