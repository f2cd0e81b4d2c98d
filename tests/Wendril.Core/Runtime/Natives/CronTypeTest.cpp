/*
 * Checks how cron schedules are read, compared and stepped to their next run. Parse gives a
 * schedule value; CronType::Sets shows which values a field allows, SameSchedule compares two
 * schedules, and Next finds the first run after a given time. The helpers turn results and errors
 * into text, so the tests can be tables.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/CronType.h"
#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Parse;
using Testing::Read;

// Builds a date value from calendar parts. The result of FromParts is dereferenced unchecked, so
// the parts must form a real date.
Value At(int y, int mo, int d, int h, int mi, int s = 0, DateKind kind = DateKind::Local) {
  DateParts parts;
  parts.Year = y, parts.Month = mo, parts.Day = d, parts.Hour = h, parts.Minute = mi,
  parts.Second = s;
  return Value::Date(*DateTicks::FromParts(parts), kind);
}

// "2026-11-23 09:00" and the weekday, or the error.
std::string NextAfter(std::u16string_view schedule, const Value& after) {
  try {
    const Value next = CronType::Next(Parse(u"cron", schedule, nullptr), after);
    const DateParts p = DateTicks::ToParts(next.Ticks());
    // DayOfWeek counts from Sunday as 0, so the order of the names matters. The seconds are
    // printed too, which shows that a run falls on a whole minute.
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %s", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second, kDays[DateTicks::DayOfWeek(next.Ticks())]);
    return text;
  } catch (const WendrilException& e) {
    return "!" + Encode(e.Type() + u": " + e.Message());
  }
}

// The minutes field of a schedule, as "0,15,30,45".
std::string Minutes(std::u16string_view schedule) {
  const auto sets = CronType::Sets(Parse(u"cron", schedule, nullptr));
  std::string out;
  // Goes on to 63, past the last minute, so a value outside 0-59 would show up in the text.
  for (int v = 0; v < 64; ++v) {
    if (sets[0].test(v)) out += (out.empty() ? "" : ",") + std::to_string(v);
  }
  return out;
}

// The canonical text is lower case with single spaces but keeps the spelling: @DAILY becomes
// @daily, not five fields. Fields are split at spaces and not at tabs, so '0\t9' is one bad
// minute. A range can't run backwards, and sat-sun would be 6-0. '0 0 30 2 *' reads without a
// problem because each field is judged by itself; that it has no run shows up in Next.
TEST(CronTypeTest, Reading) {
  const std::string kFive =
      "!it needs five fields: minute hour day month weekday (or @daily, @hourly, ...)";
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"  0   9 * *  MON-FRI ", "0 9 * * mon-fri"},
      {u"@DAILY", "@daily"},
      {u"0 9 * *", kFive},
      {u"@every", kFive},
      {u"", kFive},
      {u"0\t9 * * * *", "!'0\t9' isn't a minute (use * , - / and 0-59)"},
      {u"1,,2 * * * *", "!'' isn't a minute (use * , - / and 0-59)"},
      {u"x * * * *", "!'x' isn't a minute (use * , - / and 0-59)"},
      {u"0 0 * * monday", "!'monday' isn't a weekday (use * , - / and 0-7 or sun-sat)"},
      {u"0 0 jan * *", "!'jan' isn't a day (use * , - / and 1-31)"},
      {u"0 0 * 13 *", "!'13' is outside 1-12 for the month"},
      {u"0 0 * foo *", "!'foo' isn't a month (use * , - / and 1-12 or jan-dec)"},
      {u"1-2-3 * * * *", "!'1-2-3' isn't a minute (use * , - / and 0-59)"},
      {u"60 * * * *", "!'60' is outside 0-59 for the minute"},
      {u"5-3 * * * *", "!'5-3' is outside 0-59 for the minute"},
      {u"0 0 * * sat-sun", "!'sat-sun' is outside 0-7 for the weekday"},
      {u"*/0 * * * *", "!'0' isn't a step for the minute"},
      {u"*/x * * * *", "!'x' isn't a step for the minute"},
      {u"*/+5 * * * *", "!'+5' isn't a step for the minute"},
      {u"0 0 30 2 *", "0 0 30 2 *"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"cron", c.text), c.result) << Encode(c.text);

  // A step after a single value runs on to the end of the field: 5/15 gives 5, 20, 35 and 50.
  // After a range it stops at the range's end, so 1-5/2 gives 1, 3 and 5.
  struct Field {
    std::u16string text;
    std::string minutes;
  } fields[] = {
      {u"*/15 * * * *", "0,15,30,45"},
      {u"5/15 * * * *", "5,20,35,50"},
      {u"1-5/2 * * * *", "1,3,5"},
      {u"0,30 * * * *", "0,30"},
      {u"@hourly", "0"},
      {u"7 * * * *", "7"},
  };
  for (const auto& f : fields) EXPECT_EQ(Minutes(f.text), f.minutes) << Encode(f.text);
}

TEST(CronTypeTest, Equality) {
  auto same = [](std::u16string_view a, std::u16string_view b) {
    return CronType::SameSchedule(Parse(u"cron", a, nullptr), Parse(u"cron", b, nullptr));
  };
  EXPECT_TRUE(same(u"@daily", u"0 0 * * *"));
  EXPECT_TRUE(same(u"0 0 * * 7", u"0 0 * * 0"));
  EXPECT_TRUE(same(u"0 0 * * sun", u"0 0 * * 0"));
  EXPECT_FALSE(same(u"0 0 */1 * *", u"0 0 * * *"));
  EXPECT_FALSE(same(u"0 0 * * *", u"0 1 * * *"));
  EXPECT_TRUE(Values::LooseEquals(Parse(u"cron", u"@midnight", nullptr),
                                  Parse(u"cron", u"@daily", nullptr)));
}

// The next run lies strictly after the given time: at 10:00:00 a 10 o'clock schedule moves to the
// next day, while at 09:59:59 it is one second away. Months too short for the day are skipped, so
// the 31st goes from November to December, and 29 February waits from 2026 for the leap year 2028.
// A day that doesn't exist, or a search that would leave the year 9999, ends in the "never runs"
// error.
TEST(CronTypeTest, NextRuns) {
  // 2026-11-21 is a Saturday.
  struct Case {
    std::u16string schedule;
    Value after;
    std::string next;
  } cases[] = {
      {u"* * * * *", At(2026, 11, 21, 10, 0, 30), "2026-11-21 10:01:00 Sat"},
      {u"0 10 * * *", At(2026, 11, 21, 9, 59, 59), "2026-11-21 10:00:00 Sat"},
      {u"0 10 * * *", At(2026, 11, 21, 10, 0, 0), "2026-11-22 10:00:00 Sun"},
      {u"0 9 * * mon-fri", At(2026, 11, 21, 10, 0), "2026-11-23 09:00:00 Mon"},
      {u"@daily", At(2026, 11, 21, 10, 0), "2026-11-22 00:00:00 Sun"},
      {u"0 0 * * 7", At(2026, 11, 21, 10, 0), "2026-11-22 00:00:00 Sun"},
      {u"0 0 * * 5-7", At(2026, 11, 20, 10, 0), "2026-11-21 00:00:00 Sat"},
      // Day and weekday both restricted: either one runs.
      {u"0 0 1 * mon", At(2026, 11, 21, 10, 0), "2026-11-23 00:00:00 Mon"},
      {u"0 0 1 * mon", At(2026, 11, 30, 10, 0), "2026-12-01 00:00:00 Tue"},
      {u"0 0 1 * *", At(2026, 11, 21, 10, 0), "2026-12-01 00:00:00 Tue"},
      {u"0 0 31 * *", At(2026, 11, 1, 0, 0), "2026-12-31 00:00:00 Thu"},
      {u"0 0 29 2 *", At(2026, 3, 1, 0, 0), "2028-02-29 00:00:00 Tue"},
      {u"@yearly", At(2026, 12, 31, 23, 59), "2027-01-01 00:00:00 Fri"},
      {u"0 0 30 2 *", At(2026, 1, 1, 0, 0), "!Value: The cron schedule '0 0 30 2 *' never runs."},
      {u"* * * * *", At(9999, 12, 31, 23, 59), "!Value: The cron schedule '* * * * *' never runs."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextAfter(c.schedule, c.after), c.next) << Encode(c.schedule);
  }
  // The result takes its kind from the time passed in, so a UTC time gives a UTC run.
  const Value utc =
      CronType::Next(Parse(u"cron", u"0 * * * *", nullptr), At(2026, 1, 1, 0, 0, 0, DateKind::Utc));
  EXPECT_EQ(utc.GetDateKind(), DateKind::Utc);
}

}  // namespace
}  // namespace Wendril::Core
