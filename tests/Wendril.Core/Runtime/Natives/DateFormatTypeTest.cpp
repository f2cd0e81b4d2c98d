/*
 * Checks how date patterns are read, split into tokens, shown by example, written and read back.
 * The first two tests go mainly through the date_format type with the shared Read and Property
 * helpers, while direct calls to DatePattern cover dates the type's example doesn't show and the
 * reading of text by a pattern. Each test runs over a table of rows, and a failing row adds its
 * text or pattern to the message.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/DateFormatType.h"
#include "Wendril.Core/Runtime/Natives/DatePattern.h"
#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Parse;
using Testing::Property;
using Testing::Read;

// Builds a date value from its parts. The result of FromParts is dereferenced unchecked, so the
// parts must name a real date and time.
Value At(int y, int mo, int d, int h, int mi, int s, std::int64_t fraction, DateKind kind) {
  DateParts parts;
  parts.Year = y, parts.Month = mo, parts.Day = d, parts.Hour = h, parts.Minute = mi,
  parts.Second = s, parts.Fraction = fraction;
  return Value::Date(*DateTicks::FromParts(parts), kind);
}

// An expected text that starts with ! is a refusal followed by its problem. Blanks around a
// pattern are kept, as in " HH:mm ", yet a pattern of blanks alone counts as empty. A lone x is
// judged as a possible standard format, so its problem differs from that of the x in HH:mm x,
// which is told to use quotes.
TEST(DateFormatTypeTest, Reading) {
  const std::string kNoLetters = "!it has no date or time letters in it: try dd-MM-yyyy";
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"dd.MM.yyyy", "dd.MM.yyyy"},
      {u"yyyy/MM/dd HH:mm:ss.fff", "yyyy/MM/dd HH:mm:ss.fff"},
      {u" HH:mm ", " HH:mm "},
      {u"zzz", "zzz"},
      {u"'at' HH:mm", "'at' HH:mm"},
      {u"", "!it is empty: try dd-MM-yyyy"},
      {u"   ", "!it is empty: try dd-MM-yyyy"},
      {u"x", "!x isn't a date letter or a standard format such as o"},
      {u"-", "!- isn't a date letter or a standard format such as o"},
      {u"YYYY-MM-DD", "!Y isn't a date letter: years are y (yyyy)"},
      {u"hh:mm a", "!a isn't a date letter: AM/PM is tt"},
      {u"dd MMMMM", "!MMMMM is longer than M goes; use at most MMMM"},
      {u"ddddd", "!ddddd is longer than d goes; use at most dddd"},
      {u"HH:mm x", "!x isn't a date letter: put text in quotes: 'x'"},
      {u"'at HH:mm", "!its ' isn't closed"},
      {u"\"at HH:mm", "!its \" isn't closed"},
      {u"HH\\", "!it ends with \\"},
      {u"--", kNoLetters},
      {u"'just text'", kNoLetters},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"date_format", c.text), c.result) << Encode(c.text);

  // Tokens keep their quotes and backslashes, a run of plain characters such as ", " is one token,
  // and the % of %d is dropped. Quoted text counts neither as date nor as time, so 'at' HH:mm has
  // a time only.
  struct Parts {
    std::u16string text;
    std::string tokens;
    std::string has_date;
    std::string has_time;
  } parts[] = {
      {u"dd-MM-yyyy", R"(["dd","-","MM","-","yyyy"])", "true", "false"},
      {u"d MMMM yyyy, HH:mm", R"(["d"," ","MMMM"," ","yyyy",", ","HH",":","mm"])", "true", "true"},
      {u"yyyy-MM-ddTHH:mm:ssZ", R"(["yyyy","-","MM","-","dd","T","HH",":","mm",":","ss","Z"])",
       "true", "true"},
      {u"'at' HH:mm", R"(["'at'"," ","HH",":","mm"])", "false", "true"},
      {u"HH\\h", R"(["HH","\\h"])", "false", "true"},
      {u"%d", R"(["d"])", "true", "false"},
      {u"o", R"(["o"])", "true", "true"},
      {u"t", R"(["t"])", "false", "true"},
      {u"d", R"(["d"])", "true", "false"},
      {u" HH ", R"([" ","HH"," "])", "false", "true"},
  };
  for (const auto& p : parts) {
    EXPECT_EQ(Property(u"date_format", p.text, u"tokens"), p.tokens) << Encode(p.text);
    EXPECT_EQ(Property(u"date_format", p.text, u"has_date"), p.has_date) << Encode(p.text);
    EXPECT_EQ(Property(u"date_format", p.text, u"has_time"), p.has_time) << Encode(p.text);
  }
}

// The rows share one sample moment, Saturday 7 March 2026 at 14:05:09.123. A letter alone is a
// standard format, so d gives 03/07/2026, while %d asks for the plain day number, 7.
TEST(DateFormatTypeTest, Examples) {
  struct Case {
    std::u16string pattern;
    std::string example;
  } cases[] = {
      {u"dd-MM-yyyy", R"("07-03-2026")"},
      {u"HH:mm:ss.fff", R"("14:05:09.123")"},
      {u"dddd d MMMM", R"("Saturday 7 March")"},
      {u"'at' HH:mm", R"("at 14:05")"},
      {u"d", R"("03/07/2026")"},
      {u"%d", R"("7")"},
      {u"D", R"("Saturday, 07 March 2026")"},
      {u"o", R"("2026-03-07T14:05:09.1230000")"},
      {u"s", R"("2026-03-07T14:05:09")"},
      {u"r", R"("Sat, 07 Mar 2026 14:05:09 GMT")"},
      {u"y", R"("2026 March")"},
      {u"h:mm tt", R"("2:05 PM")"},
      {u"yy MMM ddd", R"("26 Mar Sat")"},
      {u"ss.FFF", R"("09.123")"},
      {u"HH\\h", R"("14h")"},
      {u"g yyyyy", R"("A.D. 02026")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Property(u"date_format", c.pattern, u"example"), c.example) << Encode(c.pattern);
  }
  // F drops trailing zeros and, with nothing left, the dot before it.
  const Value whole = At(2026, 3, 7, 14, 5, 9, 0, DateKind::Unspecified);
  EXPECT_EQ(Encode(DatePattern::Format(whole, u"ss.FFF")), "09");
  // Under o the kind shows: a Utc date ends in Z, which the o example above does not.
  EXPECT_EQ(Encode(DatePattern::Format(At(2026, 3, 7, 14, 5, 9, 0, DateKind::Utc), u"o")),
            "2026-03-07T14:05:09.0000000Z");
}

// A weekday must agree with its date: 7 March 2026 is a Saturday, so Friday is refused. Text left
// over after the pattern and days that don't exist, such as 31 February, give no date either.
TEST(DateFormatTypeTest, ReadsExactly) {
  struct Case {
    std::u16string text;
    std::u16string pattern;
    std::string result;
  } cases[] = {
      {u"07-03-2026", u"dd-MM-yyyy", "2026-03-07T00:00:00.0000000"},
      {u"22 Nov 2026, 16:30", u"dd MMM yyyy, HH:mm", "2026-11-22T16:30:00.0000000"},
      {u"7/3/26 2:05 pm", u"d/M/yy h:mm tt", "2026-03-07T14:05:00.0000000"},
      {u"Saturday 7 March 2026", u"dddd d MMMM yyyy", "2026-03-07T00:00:00.0000000"},
      {u"2026-03-07T14:05:09.1230000", u"o", "2026-03-07T14:05:09.1230000"},
      {u"7/3/2026", u"dd-MM-yyyy", "none"},
      {u"31-02-2026", u"dd-MM-yyyy", "none"},
      {u"Friday 7 March 2026", u"dddd d MMMM yyyy", "none"},
      {u"07-03-2026 extra", u"dd-MM-yyyy", "none"},
      {u"13:00 PM", u"HH:mm tt", "2026-03-07T13:00:00.0000000"},
  };
  for (const auto& c : cases) {
    auto date = DatePattern::ReadExact(c.text, c.pattern);
    std::string got = date ? Encode(DateTicks::IsoText(date->Ticks())) : "none";
    // HH:mm tt names no day, so the day that ReadExact fills in isn't compared: substr(11) drops
    // the 11 characters up to and including the T, and the time goes after a fixed day.
    if (c.pattern == u"HH:mm tt" && date) got = "2026-03-07T" + got.substr(11);
    EXPECT_EQ(got, c.result) << Encode(c.text);
  }
  // A pattern with no zone in it yields a Local date.
  auto local = DatePattern::ReadExact(u"07-03-2026", u"dd-MM-yyyy");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->GetDateKind(), DateKind::Local);
}

}  // namespace
}  // namespace Wendril::Core
