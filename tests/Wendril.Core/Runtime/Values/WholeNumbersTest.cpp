// Exact arithmetic beyond 2^53, the normal form and the size limit.
#include <cmath>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Exact whole-number arithmetic is tested here through WholeNumbers::Apply, which takes an
// operator as text and two values. Results up to 2^53 in size are ordinary floats, and whole
// results beyond that become BigInt values. The tests therefore check both the digits and which of
// the two kinds came back. The rest covers the limit on size, parsing long digits, rounding to the
// nearest float, and the error for operands that are not numbers.
Value Num(double d) { return Value::Number(d); }
// Use this only for digits beyond 2^53, since TryParseBig refuses anything that fits a float.
// EXPECT is used because ASSERT returns without a value, which a function returning Value can't
// do.
Value Big(const char16_t* digits) {
  Value v;
  EXPECT_TRUE(WholeNumbers::TryParseBig(digits, v)) << Encode(digits);
  return v;
}
Value Apply(const char16_t* op, const Value& a, const Value& b) {
  return WholeNumbers::Apply(op, a, b, u"x");
}

TEST(WholeNumbers, Operators) {
  // 2^60 is a big operand for the division rows. Divided by 3 it leaves a remainder, so the result
  // is a float; by 4 it gives exactly 2^58 and stays big; by 1024 it gives 2^50, which fits a
  // float again.
  const Value two60 = Apply(u"**", Num(2), Num(60));
  // "~/" rounds down, so -7 ~/ 2 is -4. "%%" matches it and takes the sign of the divisor: -7 %% 3
  // is 2 and 7 %% -3 is -2. "%" keeps the sign of the left side, so -7 % 3 is -1. A zero divisor
  // gives Infinity or NaN and doesn't throw.
  struct Case {
    const char16_t* op;
    Value left;
    Value right;
    bool big;
    const char* text;
  } cases[] = {
      {u"+", Num(9007199254740992.0), Num(1), true, "9007199254740993"},
      {u"-", Big(u"9007199254740993"), Num(1), false, "9007199254740992"},
      {u"*", Num(123456789), Num(987654321), true, "121932631112635269"},
      {u"**", Num(2), Num(100), true, "1267650600228229401496703205376"},
      {u"**", Num(2), Num(0.5), false, "1.4142135623731"},
      {u"**", Num(2), Num(-1), false, "0.5"},
      {u"/", two60, Num(3), false, "384307168202282300"},
      {u"/", two60, Num(4), true, "288230376151711744"},
      {u"/", two60, Num(1024), false, "1125899906842624"},
      {u"%%", Num(-7), Num(3), false, "2"},
      {u"%", Num(-7), Num(3), false, "-1"},
      {u"~/", Num(-7), Num(2), false, "-4"},
      {u"%%", Num(7), Num(-3), false, "-2"},
      {u"%", Num(5), Num(0), false, "NaN"},
      {u"/", Num(1), Num(0), false, "Infinity"},
      {u"~/", Num(7), Num(2), false, "3"},
      // The same rules exactly on big operands.
      {u"%%", Big(u"-90071992547409931"), Num(3), false, "2"},
      {u"%", Big(u"-90071992547409931"), Num(3), false, "-1"},
      {u"~/", Big(u"-90071992547409931"), Num(4), true, "-22517998136852483"},
      {u"/", Big(u"90071992547409930"), Num(0), false, "Infinity"},
      // Operands within 64 bits, whose results may pass them: at the edges of that range.
      {u"*", Big(u"9223372036854775807"), Num(-9007199254740991), true,
       "-83076749736557232824108705158004737"},
      {u"+", Big(u"9223372036854775807"), Num(1), true, "9223372036854775808"},
      {u"-", Big(u"-9223372036854775808"), Num(1), true, "-9223372036854775809"},
      {u"-", Big(u"9223372036854775808"), Num(1), true, "9223372036854775807"},
      {u"-", Big(u"9007199254740993"), Num(9007199254740992.0), false, "1"},
      {u"%%", Big(u"-9223372036854775807"), Num(10), false, "3"},
      {u"~/", Big(u"9223372036854775807"), Num(-10), true, "-922337203685477581"},
      {u"/", Big(u"9223372036854775806"), Num(2), true, "4611686018427387903"},
      {u"%", Big(u"-9223372036854775808"), Num(-1), false, "0"},
      {u"~/", Big(u"-9223372036854775808"), Num(-1), true, "9223372036854775808"},
  };
  for (const Case& c : cases) {
    const Value r = Apply(c.op, c.left, c.right);
    // The text alone can't tell a float from a big number with the same digits, so the kind is
    // checked separately.
    EXPECT_EQ(r.IsBigInt(), c.big) << c.text;
    EXPECT_EQ(Encode(Values::ToStr(r)), c.text);
  }
}

TEST(WholeNumbers, SettleBackToFloat) {
  const Value sum = Apply(u"+", Num(9007199254740992.0), Num(1));
  ASSERT_TRUE(sum.IsBigInt());
  const Value back = Apply(u"-", sum, Num(1));
  ASSERT_TRUE(back.IsNumber());
  EXPECT_EQ(back.AsNumber(), 9007199254740992.0);
  // 2^53 itself is a float; only beyond it a big whole number.
  BigInt two53 = BigInt(2).Pow(53);
  EXPECT_TRUE(WholeNumbers::Settle(two53).IsNumber());
  // The bound applies to the size of the number, so negatives turn big just past -2^53 as well.
  EXPECT_TRUE(WholeNumbers::Settle(-(two53 + BigInt(1))).IsBigInt());
  // 2^53 already counts as inexact although Settle keeps it as a float: a float holding it may
  // equally be 2^53 + 1 after rounding.
  EXPECT_TRUE(WholeNumbers::Inexact(9007199254740992.0));
  EXPECT_FALSE(WholeNumbers::Inexact(9007199254740991.0));
}

TEST(WholeNumbers, SizeLimit) {
  // Only a power whose result has more than 100,000 bits fails.
  struct Case {
    double base;
    double exponent;
    // 2 ** n has n + 1 bits, so exponent 99999 lands exactly on the limit and 100000 passes it.
    // (-2) ** 99999 counts one bit fewer, as the BitLength test shows for -8, while (-2) ** 100000
    // is positive and fails.
    std::size_t bits;  // 0: the Limit error
  } cases[] = {
      {2, 60000, 60001}, {2, 99999, 100000}, {2, 100000, 0},    {-2, 99999, 99999}, {-2, 100000, 0},
      {3, 63092, 99999}, {3, 63093, 0},      {7, 35600, 99942}, {1e16, 6000, 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.base) + " ** " + std::to_string(c.exponent);
    if (c.bits > 0) {
      const Value power = Apply(u"**", Num(c.base), Num(c.exponent));
      ASSERT_TRUE(power.IsBigInt()) << what;
      EXPECT_EQ(power.As<BigIntObject>()->Get().BitLength(), c.bits) << what;
      continue;
    }
    // A try block is used in place of EXPECT_THROW so that the error's type and message can be
    // checked too.
    try {
      Apply(u"**", Num(c.base), Num(c.exponent));
      ADD_FAILURE() << "no Limit error for " << what;
    } catch (const WendrilException& e) {
      EXPECT_EQ(Encode(e.Type()), "Limit");
      EXPECT_EQ(Encode(e.Message()),
                "The whole number has grown past 100,000 bits (about 30,000 digits), more than "
                "Wendril keeps.");
    }
  }
  // A product is refused from the bit lengths, before multiplying.
  const Value half = Apply(u"**", Num(2), Num(49999));
  EXPECT_THROW(Apply(u"*", half, Apply(u"*", half, Num(4))), WendrilException);
  // Reading 30,200 digits is refused the same way.
  Value big;
  // A decimal digit carries about 3.32 bits, so 30,200 nines need about 100,322. Too many digits
  // raise the error; they don't return false like malformed text.
  EXPECT_THROW(WholeNumbers::TryParseBig(std::u16string(30200, u'9'), big), WendrilException);
}

// False means "not a big whole number", not "not a number": 2^53 and shorter numbers are refused
// because a float holds them. Underscores and a sign are accepted, but spaces, fractions and
// exponents are not.
TEST(WholeNumbers, TryParseBig) {
  struct Case {
    const char16_t* text;
    bool ok;
    const char* digits;
  } cases[] = {
      {u"12_345_678_901_234_567", true, "12345678901234567"},
      {u"-12345678901234567890", true, "-12345678901234567890"},
      {u"+12345678901234567890", true, "12345678901234567890"},
      {u"9007199254740992", false, ""},
      {u" 12345678901234567", false, ""},
      {u"123456789012345", false, ""},
      {u"1234567890123456.5", false, ""},
      {u"1e300000000000000", false, ""},
  };
  for (const Case& c : cases) {
    Value v;
    EXPECT_EQ(WholeNumbers::TryParseBig(c.text, v), c.ok) << Encode(c.text);
    if (c.ok) {
      EXPECT_EQ(Encode(Values::ToStr(v)), c.digits);
    }
  }
}

TEST(WholeNumbers, NearestFloat) {
  // 2^53 + 1 lies halfway between two floats: ties go to the even one (2^53);
  // 2^53 + 3 rounds up to 2^53 + 4, where truncation would give 2^53 + 2.
  struct Case {
    const char16_t* digits;
    double nearest;
  } cases[] = {
      {u"9007199254740993", 9007199254740992.0},
      {u"9007199254740995", 9007199254740996.0},
      {u"-9007199254740995", -9007199254740996.0},
      {u"18014398509481987", 18014398509481988.0},
      {u"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const Case& c : cases) {
    double d = 0;
    ASSERT_TRUE(Values::TryNumber(Big(c.digits), d));
    EXPECT_EQ(d, c.nearest) << Encode(c.digits);
  }
  // 2^1100 does not fit a float.
  EXPECT_TRUE(std::isinf(BigInt(2).Pow(1100).ToDouble()));
}

// The count follows two's complement without the sign bit: 8 is 1000 and needs four bits, -8 needs
// only three, and -9 needs four again.
TEST(WholeNumbers, BitLength) {
  EXPECT_EQ(BigInt(0).BitLength(), 0u);
  EXPECT_EQ(BigInt(8).BitLength(), 4u);
  EXPECT_EQ(BigInt(-8).BitLength(), 3u);
  EXPECT_EQ(BigInt(-9).BitLength(), 4u);
}

TEST(WholeNumbers, NonNumbersRaiseTypeErrors) {
  try {
    // The last argument opens the error message, so callers pass a phrase that reads well before
    // "needs a number".
    WholeNumbers::Apply(u"+", Value::Text(u"a"), Num(1), u"The left side of +");
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Message()), "The left side of + needs a number, but got the string 'a'.");
  }
  // Numeric text is read as a number.
  EXPECT_EQ(Apply(u"*", Value::Text(u"4"), Num(2)).AsNumber(), 8);
}

}  // namespace
}  // namespace Wendril::Core
