/*
 * Checks the duration type from reading and writing to operators, ordering, truth and date ranges.
 * A duration holds calendar months apart from its fixed length, and much of what is tested follows
 * from that: the two parts are never converted into each other by arithmetic, so some operations
 * raise errors. Most values are made by D, which parses text through the registered type, then
 * handed to the registry's Try functions, where false means the type doesn't handle the case and a
 * WendrilException means it refuses it. ExpectError checks those refusals by error type and exact
 * message.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/DurationType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Looks the type up by name, as the registry's callers do. The null check is an EXPECT and doesn't
// stop the test, so the dereference after it needs the type to be registered.
const NativeType& Duration() {
  const NativeType* type = NativeTypeRegistry::Get(u"duration");
  EXPECT_NE(type, nullptr);
  return *type;
}

// Reads a duration from text that must be valid. A refusal is recorded as a failure, but the test
// goes on with v as Parse left it.
Value D(std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  EXPECT_TRUE(Duration().Parse(text, v, problem)) << Encode(text);
  return v;
}

std::string TextOf(const Value& v) { return Encode(Values::ToStr(v)); }

// A bare number is seconds, so 5400 is 1h30m. Units may come in mixed order, and the text is
// rebuilt from the largest unit down: 14d becomes 2w and 18mo becomes 1y6mo. In 3600.0004 the
// fraction is too small to show but still brings out a seconds part, hence 1h0s. P2M1Y, with its
// year after the month, gives 2 months and 365 days, and 365 = 52 * 7 + 1 is written 52w1d.
TEST(DurationTypeTest, ReadsAndNormalises) {
  struct Case {
    std::u16string text;
    std::string canonical;
  } cases[] = {
      {u"90m", "1h30m"},      {u"5400", "1h30m"},
      {u"PT1H30M", "1h30m"},  {u" 1h 30m ", "1h30m"},
      {u"30m1h", "1h30m"},    {u"1.5h", "1h30m"},
      {u"2d", "2d"},          {u"14d", "2w"},
      {u"5y10mo", "5y10mo"},  {u"18mo", "1y6mo"},
      {u"12mo", "1y"},        {u"-2y", "-2y"},
      {u"1.5", "1.5s"},       {u"0.0004", "0s"},
      {u"3600.0004", "1h0s"}, {u"90s", "1m30s"},
      {u"1MIN", "1m"},        {u"250ms", "0.25s"},
      {u"p1y2m", "1y2mo"},    {u"-PT1H", "-1h"},
      {u"P0Y", "0s"},         {u"P1Y6M2DT1H", "1y6mo2d1h"},
      {u"P2M1Y", "2mo52w1d"}, {u"PT0.5S", "0.5s"},
      {u"0", "0s"},           {u"-15m", "-15m"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextOf(D(c.text)), c.canonical) << Encode(c.text);
}

// A fraction is fine for units of fixed length, as in 1.5h, but not for years or months. A number
// without a unit is seconds only when it stands alone, so the 30 in 1h30 is refused. Text starting
// with P gets the ISO problem whatever is wrong with it, even when it is too long, as P10000Y is.
TEST(DurationTypeTest, RefusesWithProblemPhrases) {
  struct Case {
    std::u16string text;
    std::string problem;
  } cases[] = {
      {u"", "it is empty"},
      {u"   ", "it is empty"},
      {u"-", "it is empty"},
      {u"soon",
       "write it as numbers with units, such as 1h30m, 90s, 2d or 1y6mo (units y, mo, w, "
       "d, h, m, s, ms)"},
      {u"1.2.3h",
       "write it as numbers with units, such as 1h30m, 90s, 2d or 1y6mo (units y, mo, "
       "w, d, h, m, s, ms)"},
      {u"1.5y", "1.5y isn't a whole number of years; a month has no fixed length to split"},
      {u"0.5mo", "0.5mo isn't a whole number of months; a month has no fixed length to split"},
      {u"1h30", "30 needs a unit (y, mo, w, d, h, m, s or ms)"},
      {u"3x", "'x' isn't a unit (use y, mo, w, d, h, m, s or ms)"},
      {u"10000y", "it is longer than 9999 years"},
      {u"9999y1mo", "it is longer than 9999 years"},
      {u"P", "it isn't an ISO 8601 duration such as PT1H30M or P1Y2M"},
      {u"P2W", "it isn't an ISO 8601 duration such as PT1H30M or P1Y2M"},
      {u"PT", "it isn't an ISO 8601 duration such as PT1H30M or P1Y2M"},
      {u"P1H", "it isn't an ISO 8601 duration such as PT1H30M or P1Y2M"},
      {u"P10000Y", "it isn't an ISO 8601 duration such as PT1H30M or P1Y2M"},
  };
  for (const auto& c : cases) {
    Value v;
    std::optional<std::u16string> problem;
    EXPECT_FALSE(Duration().Parse(c.text, v, problem)) << Encode(c.text);
    // An absent problem turns into empty text, which matches no row, so a refusal without a phrase
    // fails too.
    EXPECT_EQ(Encode(problem.value_or(u"")), c.problem) << Encode(c.text);
  }
  // The limit is inclusive: 9999y is read, while 9999y1mo above is not.
  Value v;
  std::optional<std::u16string> problem;
  EXPECT_TRUE(Duration().Parse(u"9999y", v, problem));
}

// Weeks are written as days, 1w as P7D, which keeps the output readable by Parse, since it refuses
// P2W. A minus goes before the P and covers the whole duration.
TEST(DurationTypeTest, WritesIso) {
  struct Case {
    std::u16string text;
    std::string iso;
  } cases[] = {{u"1h30m", "PT1H30M"},
               {u"2d", "P2D"},
               {u"1w", "P7D"},
               {u"-1h", "-PT1H"},
               {u"0s", "PT0S"},
               {u"1y6mo", "P1Y6M"},
               {u"1y6mo2d1h", "P1Y6M2DT1H"},
               {u"1mo", "P1M"},
               {u"1.25s", "PT1.25S"},
               {u"-1y", "-P1Y"}};
  for (const auto& c : cases) EXPECT_EQ(Encode(DurationType::Iso(D(c.text))), c.iso);
}

// Text takes months and seconds. When both are negative, one leading minus covers them: -12 months
// and -172800 seconds give -1y2d. When the signs differ, a blank ends the reach of the first sign
// and the second part carries its own, so -12 and 1800 give -1y 30m.
TEST(DurationTypeTest, MixedSignsAreWrittenApart) {
  EXPECT_EQ(Encode(DurationType::Text(12, -86400)), "1y -1d");
  EXPECT_EQ(Encode(DurationType::Text(-12, 1800)), "-1y 30m");
  EXPECT_EQ(Encode(DurationType::Text(-12, -2 * 86400)), "-1y2d");
}

// Applies an operator the type must handle. Errors the operator raises pass straight through,
// which the ExpectError calls rely on.
Value Binary(std::u16string_view op, const Value& a, const Value& b) {
  Value result;
  EXPECT_TRUE(NativeTypeRegistry::TryBinary(op, a, b, result)) << Encode(op);
  return result;
}

// The sign of % follows the left side and that of %% the right: -70m % 30m is -10m, -15m %% 1h is
// 45m and 15m %% -1h is -45m. ~/ drops the remainder, 130 / 25 giving 5. Dividing two durations
// gives a plain number. On the right of + and -, text is read as a duration and a number counts as
// seconds, so 1h - 60 is 59m.
TEST(DurationTypeTest, Arithmetic) {
  struct Case {
    std::u16string left, op;
    Value right;
    std::string result;
  } cases[] = {
      {u"1h", u"+", D(u"30m"), "1h30m"},
      {u"1h", u"-", D(u"15m"), "45m"},
      {u"30m", u"*", Value::Number(3), "1h30m"},
      {u"1h", u"/", Value::Number(4), "15m"},
      {u"1h", u"/", D(u"15m"), "4"},
      {u"1h10m", u"%", D(u"30m"), "10m"},
      {u"-70m", u"%", D(u"30m"), "-10m"},
      {u"2h10m", u"~/", D(u"25m"), "5"},
      {u"-15m", u"%%", D(u"1h"), "45m"},
      {u"15m", u"%%", D(u"-1h"), "-45m"},
      {u"1y", u"-", D(u"1d"), "1y -1d"},
      {u"1h", u"+", Value::Text(u"30m"), "1h30m"},
      {u"1h", u"-", Value::Number(60), "59m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextOf(Binary(c.op, D(c.left), c.right)), c.result)
        << Encode(c.left) << " " << Encode(c.op);
  }
  // A number may also stand on the left of *.
  EXPECT_EQ(TextOf(Binary(u"*", Value::Number(3), D(u"30m"))), "1h30m");
  Value negated;
  ASSERT_TRUE(NativeTypeRegistry::TryNegate(D(u"1h"), negated));
  EXPECT_EQ(TextOf(negated), "-1h");
}

TEST(DurationTypeTest, MovesDates) {
  // 31 January 2026 plus a month is the last day of February.
  DateParts jan{2026, 1, 31, 9, 0, 0, 0};
  Value date = Value::Date(*DateTicks::FromParts(jan), DateKind::Utc);
  DateParts feb = DateTicks::ToParts(Binary(u"+", date, D(u"1mo")).Ticks());
  EXPECT_EQ(feb.Month, 2);
  EXPECT_EQ(feb.Day, 28);
  // 36 hours before 31 January 09:00 is 29 January 21:00, so the hours carry over into the day.
  DateParts back = DateTicks::ToParts(Binary(u"-", date, D(u"1d12h")).Ticks());
  EXPECT_EQ(back.Day, 29);
  EXPECT_EQ(back.Hour, 21);
  // A date may stand on either side of +, and an hour moves it by exactly kPerHour ticks.
  EXPECT_EQ(Binary(u"+", D(u"1h"), date).Ticks(), date.Ticks() + DateTicks::kPerHour);
}

// Runs code that must raise a WendrilException with exactly this type and message.
void ExpectError(const std::function<void()>& run, const std::string& type,
                 const std::string& message) {
  try {
    run();
    // Reached only when nothing was thrown. ADD_FAILURE records the failure and doesn't throw by
    // default, so the handler below doesn't see it.
    ADD_FAILURE() << "no error: " << message;
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), type);
    EXPECT_EQ(Encode(e.Message()), message);
  }
}

// Operators that need a fixed length name the operand that counts months, be it the left one (1y)
// or the right one (1mo). Zero is refused as a divisor both as a duration and as a number.
TEST(DurationTypeTest, OperatorErrors) {
  Value ignored;
  ExpectError([&] { Binary(u"/", D(u"1y"), D(u"1d")); }, "Type",
              "'/' needs a fixed length, but 1y counts calendar months, which vary. Use days or "
              "weeks.");
  ExpectError([&] { Binary(u"%%", D(u"1h"), D(u"1mo")); }, "Type",
              "'%%' needs a fixed length, but 1mo counts calendar months, which vary. Use days "
              "or weeks.");
  ExpectError([&] { Binary(u"/", D(u"1h"), D(u"0s")); }, "Math", "Division by zero.");
  ExpectError([&] { Binary(u"/", D(u"1h"), Value::Number(0)); }, "Math", "Division by zero.");
  // Scaling months must give whole months: 1 * 1.5 doesn't.
  ExpectError([&] { Binary(u"*", D(u"1mo"), Value::Number(1.5)); }, "Type",
              "1mo * 1.5 isn't a whole number of months.");
  // 5000y * 2 is 10000 years, over the limit. Arithmetic raises an error here, where reading text
  // returns a problem phrase.
  ExpectError([&] { Binary(u"*", D(u"5000y"), Value::Number(2)); }, "Argument",
              "A duration can't be longer than 9999 years.");
  // Without an operator name to quote, the message gives the general reason and points to moving
  // dates instead.
  ExpectError([&] { DurationType::Fixed(D(u"1y"), std::nullopt); }, "Type",
              "1y counts calendar months, which have no fixed length. Years and months move dates "
              "($date + 1y); use days or weeks for a fixed length.");
}

// Durations with the same months can be ordered by their fixed parts, so 1y comes before 1y1d, and
// 12mo equals 1y because both are 12 months. Text on the right is read as a duration first.
TEST(DurationTypeTest, OrderAndEquality) {
  int order = 0;
  ASSERT_TRUE(NativeTypeRegistry::TryCompare(D(u"1y"), D(u"1y1d"), u"lt", order));
  EXPECT_LT(order, 0);
  ASSERT_TRUE(NativeTypeRegistry::TryCompare(D(u"12mo"), D(u"1y"), u"le", order));
  EXPECT_EQ(order, 0);
  ASSERT_TRUE(NativeTypeRegistry::TryCompare(D(u"90m"), Value::Text(u"1h"), u"gt", order));
  EXPECT_GT(order, 0);
  // 1y and 365d have no order, since the months differ and a month has no fixed length. The
  // message shows the canonical text, so 365d appears as 52w1d.
  ExpectError([&] { NativeTypeRegistry::TryCompare(D(u"1y"), D(u"365d"), u"lt", order); }, "Type",
              "1y and 52w1d can't be put in order: a month has no fixed length.");
  // Text that doesn't read as a duration is an error, and the message shows the operator lt as <.
  ExpectError([&] { NativeTypeRegistry::TryCompare(D(u"1h"), Value::Text(u"soon"), u"lt", order); },
              "Type",
              "Can't compare " + Encode(Values::Describe(D(u"1h"))) + " with " +
                  Encode(Values::Describe(Value::Text(u"soon"))) +
                  " using '<': both sides need to be a duration.");
  // Text equality is the general rule: the hook leaves it to the caller.
  bool equal = false;
  EXPECT_FALSE(NativeTypeRegistry::TryEquals(D(u"90m"), D(u"1h30m"), equal));
  // Equality goes by value, not by the text that was read: 90m and 1h30m are both 5400 seconds.
  // Equal values must also share a hash, or lookups by hash would miss them.
  EXPECT_TRUE(D(u"90m").Object()->OwnEquals(*D(u"1h30m").Object()));
  EXPECT_EQ(D(u"90m").Object()->OwnHash(), D(u"1h30m").Object()->OwnHash());
  EXPECT_FALSE(D(u"1y").Object()->OwnEquals(*D(u"365d").Object()));
}

// A number is no native value, so TryItems returns false and leaves it to the caller, while a
// duration is claimed and refused with an error.
TEST(DurationTypeTest, IsNotWalked) {
  std::vector<Value> items;
  EXPECT_FALSE(NativeTypeRegistry::TryItems(Value::Number(3), items));
  ExpectError([&] { NativeTypeRegistry::TryItems(D(u"1h"), items); }, "Type",
              "<for> can't loop over " + Encode(Values::Describe(D(u"1h"))) +
                  ": duration values can't be walked.");
}

TEST(DurationTypeTest, Falsiness) {
  struct Case {
    std::u16string text;
    bool falsy;
  } cases[] = {{u"0s", true}, {u"PT0S", true}, {u"1s", false}, {u"1mo", false}};
  for (const auto& c : cases) {
    // Starts from the wrong answer, so a hook that returns true without setting falsy fails the
    // row.
    bool falsy = !c.falsy;
    ASSERT_TRUE(NativeTypeRegistry::TryFalsy(D(c.text), falsy));
    EXPECT_EQ(falsy, c.falsy) << Encode(c.text);
  }
}

// TryBinary returns false without raising, and BinaryProblem supplies the wording. An operator the
// type lacks, such as **, is named as missing, while * with two durations lists the operand forms
// it takes.
TEST(DurationTypeTest, MissesNameTheDeclaredOperators) {
  Value result;
  EXPECT_FALSE(NativeTypeRegistry::TryBinary(u"**", D(u"1h"), Value::Number(2), result));
  EXPECT_EQ(
      Encode(NativeTypeRegistry::BinaryProblem(u"**", D(u"1h"), Value::Number(2)).value_or(u"")),
      "'**' doesn't work on " + Encode(Values::Describe(D(u"1h"))) + " and " +
          Encode(Values::Describe(Value::Number(2))) + ". Duration values have no '**'.");
  EXPECT_FALSE(NativeTypeRegistry::TryBinary(u"*", D(u"1h"), D(u"1h"), result));
  EXPECT_EQ(Encode(NativeTypeRegistry::BinaryProblem(u"*", D(u"1h"), D(u"1h")).value_or(u"")),
            "'*' doesn't work on " + Encode(Values::Describe(D(u"1h"))) + " and " +
                Encode(Values::Describe(D(u"1h"))) +
                ". With duration it takes duration * number, number * duration.");
  // Not each miss has a phrase: for + with unreadable text and for in, BinaryProblem returns
  // nothing.
  EXPECT_FALSE(NativeTypeRegistry::BinaryProblem(u"+", D(u"1h"), Value::Text(u"x")).has_value());
  EXPECT_FALSE(NativeTypeRegistry::BinaryProblem(u"in", D(u"1h"), Value::Number(1)).has_value());
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

// Midnight at the start of the given day, which must exist because the result of FromParts is
// dereferenced unchecked.
Value At(int year, int month, int day) {
  return Value::Date(*DateTicks::FromParts(DateParts{year, month, day, 0, 0, 0, 0}),
                     DateKind::Unspecified);
}

// The days of month of the range's dates, joined with blanks.
std::string Days(const Value& from, const Value& to, const Value* step, bool inclusive) {
  Value list;
  // A null step leaves the choice of step to TryRange. Errors it raises leave through here to
  // ExpectError.
  EXPECT_TRUE(NativeTypeRegistry::TryRange(from, to, step, inclusive, list));
  std::string out;
  for (std::size_t i = 0; i < Values::ListCount(list); ++i) {
    // Each date is written as month/day, so 31 January is 1/31.
    DateParts p = DateTicks::ToParts(Values::ListAt(list, i).Ticks());
    if (!out.empty()) out += " ";
    out += std::to_string(p.Month) + "/" + std::to_string(p.Day);
  }
  return out;
}

// Without a step the range moves a day at a time towards its end, so 4 March to 1 March counts
// down. The monthly range shows that dates are worked out from the start and not from the date
// before: 1/31, 2/28, 3/31. Stepping on from 2/28 would give 3/28.
TEST(DurationTypeTest, DateRanges) {
  Value day = D(u"1d"), month = D(u"1mo"), back = D(u"-2d");
  EXPECT_EQ(Days(At(2026, 3, 1), At(2026, 3, 4), nullptr, false), "3/1 3/2 3/3");
  EXPECT_EQ(Days(At(2026, 3, 1), At(2026, 3, 4), &day, true), "3/1 3/2 3/3 3/4");
  EXPECT_EQ(Days(At(2026, 3, 4), At(2026, 3, 1), nullptr, false), "3/4 3/3 3/2");
  EXPECT_EQ(Days(At(2026, 3, 5), At(2026, 3, 1), &back, true), "3/5 3/3 3/1");
  EXPECT_EQ(Days(At(2026, 1, 31), At(2026, 4, 1), &month, false), "1/31 2/28 3/31");
  // A step against the direction of the range gives nothing.
  EXPECT_EQ(Days(At(2026, 3, 1), At(2026, 3, 4), &back, false), "");
  // A zero step would never reach the end. Months alone are a valid step, as above, but months
  // mixed with days are not.
  Value zero = D(u"0s"), mixed = D(u"1mo1d");
  ExpectError([&] { Days(At(2026, 3, 1), At(2026, 3, 4), &zero, false); }, "Argument",
              "A range can't have a step of 0s.");
  ExpectError([&] { Days(At(2026, 3, 1), At(2026, 3, 4), &mixed, false); }, "Type",
              "'step' needs a fixed length, but 1mo1d counts calendar months, which vary. Use "
              "days or weeks.");
  Value text = Value::Text(u"soon");
  ExpectError([&] { Days(At(2026, 3, 1), At(2026, 3, 4), &text, false); }, "Type",
              "A range of date values steps by a duration, but got " +
                  Encode(Values::Describe(text)) + ".");
  // Plain numbers aren't ranged by a native type, so the call returns false. Durations at both
  // ends, or a date at only one end, raise an error instead.
  Value result;
  EXPECT_FALSE(
      NativeTypeRegistry::TryRange(Value::Number(1), Value::Number(3), nullptr, false, result));
  ExpectError([&] { NativeTypeRegistry::TryRange(D(u"1h"), D(u"3h"), nullptr, false, result); },
              "Type",
              "Duration values don't make ranges, so " + Encode(Values::Describe(D(u"1h"))) + ".." +
                  Encode(Values::Describe(D(u"3h"))) + " doesn't work.");
  ExpectError(
      [&] {
        NativeTypeRegistry::TryRange(At(2026, 3, 1), Value::Number(3), nullptr, false, result);
      },
      "Type",
      "A range of date values needs date values at both ends, but got " +
          Encode(Values::Describe(At(2026, 3, 1))) + " and " +
          Encode(Values::Describe(Value::Number(3))) + ".");
}

}  // namespace
}  // namespace Wendril::Core
