// Text forms, number text, truthiness and descriptions of values.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/NumberWriting.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// These tests pin down how script values turn into text and back: number formatting, type names,
// truthiness, descriptions, small wording helpers and the reading of numbers. Most are tables of
// cases run through one Values function, with the expected text streamed as the failure message.
// Results are UTF-16, so Encode turns them into UTF-8 before they are compared with plain
// literals. The number tests also compare the formatter with std::to_chars over many generated
// values. That comparison passes its expected text through Values::Plain, which has its own test,
// so a fault in Plain can surface in several tests at once.
Value Num(double d) { return Value::Number(d); }
Value List(std::vector<Value> items) { return Value::Object(ListObject::Make(std::move(items))); }

// Fractions below 10^15 are cut to 15 significant digits: 0.1 + 0.2 is really 0.30000000000000004,
// whose first 15 digits round to 0.3. Whole numbers keep all their digits, as 9007199254740992
// does with 16, and so does the half in 1e15 + 0.5. Exponents are never written here, and negative
// zero loses its sign.
TEST(ValuesText, NumberText) {
  struct Case {
    double number;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {1e-7, "0.0000001"},
      {1e20, "100000000000000000000"},
      {-1.5e-5, "-0.000015"},
      {9007199254740992.0, "9007199254740992"},
      {9007199254740991.0, "9007199254740991"},
      {-0.0, "0"},
      {-42, "-42"},
      {0, "0"},
      {7, "7"},
      {1000, "1000"},
      {-9007199254740991.0, "-9007199254740991"},
      {-9007199254740992.0, "-9007199254740992"},
      {2.5, "2.5"},
      {-0.5, "-0.5"},
      // Fifteen digits before the point and one after: rounded into the last digit.
      {123456789012345.6, "123456789012346"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {1e15 + 0.5, "1000000000000000.5"},
      {123456789.125, "123456789.125"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(Values::FormatNumber(c.number)), c.text) << c.text;
    // The starting "w" must survive, which proves that AppendNumber adds to the string it is given
    // and doesn't replace it.
    std::u16string appended = u"w";
    Values::AppendNumber(c.number, appended);
    EXPECT_EQ(Encode(appended), std::string("w") + c.text) << c.text;
  }
}

TEST(ValuesText, WholeNumbersWriteTheirDigits) {
  // Every count of digits, each side of each power of ten, and a run of small numbers,
  // against the library's own integer digits; the general formatter must agree.
  std::vector<std::int64_t> wholes;
  // This run covers zero and one to four digits with both signs, so each change of length up to
  // 1000 is crossed.
  for (std::int64_t i = -1100; i <= 1100; ++i) wholes.push_back(i);
  for (std::int64_t power = 10; power <= 1000000000000000; power *= 10) {
    // At the top power, 10^15, the last entry is 5000000000000007, still below 2^53, so every
    // number in this list converts to double without loss.
    for (const std::int64_t near : {power - 1, power, power + 1, power * 5 + 7}) {
      wholes.push_back(near);
      wholes.push_back(-near);
    }
  }
  // 2^53 - 1 is the last whole number before neighbouring integers begin to share a double.
  wholes.push_back(9007199254740991);
  wholes.push_back(-9007199254740991);
  for (const std::int64_t whole : wholes) {
    char expected[24];
    // to_chars writes no terminating zero, so the string is built from the start of the buffer and
    // the returned end. The longest 64-bit text, the minimum with its sign, takes 20 characters of
    // the 24.
    const std::string text(expected, std::to_chars(expected, expected + 24, whole).ptr);
    char16_t units[Values::kMaxWholeText];
    // WriteWhole fills the caller's buffer and returns the number of units written; nothing past
    // that count may be read.
    const std::size_t n = Values::WriteWhole(whole, units);
    ASSERT_EQ(Encode(std::u16string(units, n)), text);
    char ascii[Values::kMaxNumberText];
    const auto d = static_cast<double>(whole);
    // The formatter fills the buffer while the arguments are being evaluated, so the digits are in
    // place before the string constructor copies them.
    ASSERT_EQ(std::string(ascii, Values::FormatNumberAscii(d, ascii)), text);
    char16_t written[Values::kMaxNumberText];
    ASSERT_EQ(Encode(std::u16string(written, Values::WriteNumber(d, written))), text);
  }
  // Past 2^53 the number forms round to 15 digits, but the digit writer takes every 64-bit
  // whole: each side of the largest powers of ten and both ends of the range.
  std::vector<std::int64_t> big = {std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::min() + 1};
  // The last power is 10^18: one more step would overflow.
  for (std::int64_t power = 10000000000000000;; power *= 10) {
    // With power at 10^18 the last entry is 9000000000000000007, just under the 64-bit maximum of
    // 9223372036854775807. A larger factor than 9 would overflow.
    for (const std::int64_t near : {power - 1, power, power + 1, power * 9 + 7}) {
      big.push_back(near);
      // Each value here is positive, so its negation fits. The 64-bit minimum has no positive
      // counterpart, which is why it is put in the list directly.
      big.push_back(-near);
    }
    if (power == 1000000000000000000) break;
  }
  for (const std::int64_t whole : big) {
    char expected[24];
    const std::string text(expected, std::to_chars(expected, expected + 24, whole).ptr);
    char16_t units[Values::kMaxWholeText];
    ASSERT_EQ(Encode(std::u16string(units, Values::WriteWhole(whole, units))), text);
  }
}

TEST(ValuesText, NumberTextMatchesFifteenDigitRounding) {
  // The fast path rounds shortest digits; it must agree with rounding the
  // exact value to 15 significant digits for every magnitude below 10^15.
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    double d;
    const std::uint64_t bits = random();
    // Random bits read as a double spread the samples over the whole range of exponents, tiny
    // values included, which picking evenly between two bounds would hardly reach.
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d) || std::fabs(d) >= 1e15) {
      // NaN, infinities and values too large are replaced by a 53-bit whole number, which a double
      // holds exactly, scaled down by 0 to 109 powers of two. That adds many full-precision
      // fractions of ordinary size.
      d = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(random() % 110));
    }
    // The replacement can still be whole or reach 10^15, for instance when the scale is 0, so the
    // check is repeated here. Whole numbers follow a different rule, keeping all their digits, and
    // have their own test.
    if (d == std::floor(d) || std::fabs(d) >= 1e15) continue;
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15).ptr;
    // General format switches to an exponent for small values, such as 1.5e-05, while FormatNumber
    // never shows one, so Plain has to unfold it before the two can be compared.
    const std::u16string expected = Values::Plain(std::u16string(buf, end));
    ASSERT_EQ(Encode(Values::FormatNumber(d)), Encode(expected)) << buf;
  }
}

TEST(ValuesText, SubnormalNumbersRoundToFifteenDigits) {
  // Few bits of precision: the shortest digits are not the 15-digit rounding.
  EXPECT_EQ(Encode(Values::FormatNumber(5e-324)), "0." + std::string(323, '0') + "494065645841247");
  EXPECT_EQ(Encode(Values::FormatNumber(-5e-324)),
            "-0." + std::string(323, '0') + "494065645841247");
  for (int k = 1; k < 5000; k += 7) {
    // With shift 1074 the value is k times the smallest double. With 1030 it passes 2^-1022, the
    // smallest normal number, once k exceeds 256, so both sides of that border are tested.
    for (int shift : {1074, 1060, 1030}) {
      const double d = std::ldexp(static_cast<double>(k), -shift);
      char buf[64];
      char* end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15).ptr;
      ASSERT_EQ(Encode(Values::FormatNumber(d)), Encode(Values::Plain(std::u16string(buf, end))))
          << buf;
    }
  }
}

// The exponent moves the decimal point: 1.25E+1 moves it one place to give 12.5, and 1.25E+2 moves
// it two, so the point disappears. These inputs use a capital E, while the text from to_chars in
// the other tests has a small one, so both must be accepted.
TEST(ValuesText, PlainRemovesExponents) {
  struct Case {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"1E-07", "0.0000001"}, {u"-1.5E-05", "-0.000015"}, {u"1E+20", "100000000000000000000"},
      {u"1.25E+2", "125"},     {u"1.25E+1", "12.5"},       {u"123.5", "123.5"},
      {u"9.5E-1", "0.95"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(Values::Plain(c.in)), c.out) << c.out;
}

TEST(ValuesText, TextForms) {
  auto map = MapObject::Make();
  map->Set(u"a", Num(1));
  // Inner lists are joined into the outer one without brackets, while a map inside a list is
  // written as JSON.
  const Value nested = List({Num(1), List({Num(2), Value::Object(map)})});
  // 2025-03-05 at midnight and at 09:00:30 (ticks of 100 ns since year 1).
  const std::int64_t day = 739314LL * 864'000'000'000LL;
  // An hour is 36,000,000,000 ticks and a second 10,000,000. The time is left out at midnight, and
  // seconds are dropped without rounding: one tick before the end of the day still reads 23:59.
  // The range starts at 1 with step 2 and has 3 items. Null has empty text, so the set's text ends
  // in a comma and a space.
  struct Case {
    Value value;
    const char* text;
  } cases[] = {
      {Value(), ""},
      {Value::Boolean(true), "true"},
      {Value::Text(u"hi"), "hi"},
      {nested, "1, 2, {\"a\":1}"},
      {Value::Date(day, DateKind::Unspecified), "2025-03-05"},
      {Value::Date(day + 9 * 36'000'000'000LL + 30 * 10'000'000LL, DateKind::Utc),
       "2025-03-05 09:00"},
      {Value::Date(738944LL * 864'000'000'000LL, DateKind::Local), "2024-02-29"},
      {Value::Date(0, DateKind::Utc), "0001-01-01"},
      {Value::Date(3652058LL * 864'000'000'000LL + 863'999'999'999LL, DateKind::Utc),
       "9999-12-31 23:59"},
      {Value::Object(NumberRange::Make(1, 2, 3)), "1, 3, 5"},
      {Value::Object(SetValue::Of({Num(1), Value::Text(u"a"), Value()})), "1, a, "},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(Values::ToStr(c.value)), c.text) << c.text;
}

TEST(ValuesText, TextValuesAreShared) {
  const Value text = Value::Text(u"shared text that is long enough to allocate");
  // A value that is already text comes back as the same value, not as a copy, and null gives the
  // same result on every call.
  EXPECT_TRUE(Values::ToStrValue(text).SameAs(text));
  EXPECT_TRUE(Values::ToStrValue(Value()).SameAs(Values::ToStrValue(Value())));
  EXPECT_EQ(Values::ToStrValue(Value::Boolean(false)).TextView(), u"false");
  EXPECT_EQ(Values::ToStrValue(Num(2.5)).TextView(), u"2.5");
}

TEST(ValuesText, TypeNames) {
  Value big;
  // This has to be an ASSERT, because the table below would otherwise be built with a value that
  // was never filled. At 21 digits the number is beyond 64 bits, yet its type is still plain
  // "number".
  ASSERT_TRUE(WholeNumbers::TryParseBig(u"123456789012345678901", big));
  struct Case {
    Value value;
    const char* type;
  } cases[] = {
      {Value(), "null"},
      {Value::Boolean(false), "bool"},
      {Num(1), "number"},
      {big, "number"},
      {Value::Text(u""), "string"},
      {Value::Date(0, DateKind::Utc), "date"},
      {List({}), "list"},
      {Value::Object(MakeRef<TypedList>(u"string")), "list"},
      {Value::Object(NumberRange::Make(0, 1, 2)), "list"},
      {Value::Object(MapObject::Make()), "map"},
      {Value::Object(SetValue::Empty()), "set"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(Values::TypeOf(c.value)), c.type) << c.type;
}

// Containers are judged by their count, not their contents, so a list or map holding only null is
// true. Text is false only when empty: "0" and a single space are true. A date is true even at
// tick 0.
TEST(ValuesText, Truthiness) {
  auto one = MapObject::Make();
  one->Set(u"k", Value());
  struct Case {
    Value value;
    bool truthy;
    const char* what;
  } cases[] = {
      {Value(), false, "null"},
      {Value::Text(u"0"), true, "text 0"},
      {Value::Text(u" "), true, "text of a space"},
      {Value::Text(u""), false, "empty text"},
      {Num(0), false, "0"},
      {Num(-0.0), false, "-0"},
      {Num(std::nan("")), false, "NaN"},
      {Num(0.5), true, "0.5"},
      {Value::Object(SetValue::Empty()), false, "empty set"},
      {Value::Object(SetValue::Of({Num(1)})), true, "set of one"},
      {Value::Date(0, DateKind::Utc), true, "a date"},
      {List({}), false, "empty list"},
      {List({Value()}), true, "list of null"},
      {Value::Object(MapObject::Make()), false, "empty map"},
      {Value::Object(one), true, "map of one"},
      {Value::Object(NumberRange::Make(0, 1, 0)), false, "empty range"},
      {Value::Boolean(false), false, "false"},
  };
  for (const Case& c : cases) EXPECT_EQ(Values::Truthy(c.value), c.truthy) << c.what;
}

TEST(ValuesText, Descriptions) {
  const std::u16string fifty(50, u'x');
  EXPECT_EQ(Values::Describe(Value()), u"null");
  EXPECT_EQ(Values::Describe(Value::Text(u"hi")), u"the string 'hi'");
  // Text longer than 40 units is cut to its first 40 and closed with an ellipsis, inside the
  // quotes.
  EXPECT_EQ(Values::Describe(Value::Text(fifty)),
            u"the string '" + std::u16string(40, u'x') + u"\u2026'");
  EXPECT_EQ(Values::Describe(Value::Boolean(true)), u"a bool (true)");
  EXPECT_EQ(Values::Describe(List({Num(1), Num(2)})), u"a list (1, 2)");
  // Exactly 40 units is the longest text left whole, so this guards the boundary against an
  // off-by-one change.
  EXPECT_EQ(Values::Shorten(std::u16string(40, u'y')), std::u16string(40, u'y'));
}

TEST(ValuesText, SmallHelpers) {
  // The article follows the first letter in either case, not the sound, so "uuid" takes "an".
  EXPECT_EQ(Values::Article(u"int"), u"an");
  EXPECT_EQ(Values::Article(u"Email"), u"an");
  EXPECT_EQ(Values::Article(u"uuid"), u"an");
  EXPECT_EQ(Values::Article(u"string"), u"a");
  EXPECT_EQ(Values::OrList({}), u"");
  EXPECT_EQ(Values::OrList({u"a"}), u"a");
  EXPECT_EQ(Values::OrList({u"a", u"b", u"c"}), u"a, b or c");
  // The ampersands that belong to the new entities must not be escaped again: "<" becomes "&lt;",
  // not "&amp;lt;".
  EXPECT_EQ(Values::HtmlEscape(u"<a href=\"x\">'&'</a>"),
            u"&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(ValuesText, ReadingNumbers) {
  struct Case {
    Value value;
    bool ok;
    double number;
  } cases[] = {
      {Value::Text(u" 3 "), true, 3},
      {Value::Text(u"-1.5e2"), true, -150},
      {Value::Text(u"+.5"), true, 0.5},
      {Value::Text(u"1e400"), false, 0},
      {Value::Text(u"NaN"), false, 0},
      {Value::Text(u"inf"), false, 0},
      {Value::Text(u"12abc"), false, 0},
      {Value::Text(u""), false, 0},
      {Value::Boolean(true), false, 0},
      {Value(), false, 0},
      {Value::Date(0, DateKind::Utc), false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a call that reports success without setting n fails the comparison
    // below.
    double n = -1;
    EXPECT_EQ(Values::TryNumber(c.value, n), c.ok) << Encode(Values::ToStr(c.value));
    // The 0 in the failing rows is only a filler; what n holds after a failed read is left open.
    if (c.ok) {
      EXPECT_EQ(n, c.number);
    }
  }
  // Fractions are cut toward zero, NaN becomes 0, and values out of range stop at the ends of a
  // 32-bit integer.
  EXPECT_EQ(Values::ToInt(Num(3.9), u"x"), 3);
  EXPECT_EQ(Values::ToInt(Num(-3.9), u"x"), -3);
  EXPECT_EQ(Values::ToInt(Num(std::nan("")), u"x"), 0);
  EXPECT_EQ(Values::ToInt(Num(1e12), u"x"), 2147483647);
  // Written as a subtraction because 2147483648 doesn't fit an int, so the minimum has no direct
  // int literal.
  EXPECT_EQ(Values::ToInt(Num(-1e12), u"x"), -2147483647 - 1);
}

}  // namespace
}  // namespace Wendril::Core
