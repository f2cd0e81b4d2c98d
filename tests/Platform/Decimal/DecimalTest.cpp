/*
 * Checks decimal parsing, arithmetic, rounding and conversion from double. Most results are
 * compared as text, because the text also shows how many decimals are kept, which equality
 * ignores: 9.5 equals 9.50. Refused input prints as "(none)", so good and bad cases share one
 * form.
 */
#include <string>

#include <gtest/gtest.h>

#include "Platform/Decimal/Decimal.h"

namespace Wendril::Platform {
namespace {

std::string Text(const std::optional<Decimal>& d) { return d ? d->ToString() : "(none)"; }
// Only for literals known to parse, since the result is dereferenced unchecked.
Decimal D(std::string_view text) { return *Decimal::Parse(text); }

// The largest value is 2^96 - 1, and one more is refused. Trailing zeros are kept, leading zeros
// and the minus of a zero are dropped, and a 29th decimal is refused.
TEST(DecimalTest, ParsesExactlyOrNotAtAll) {
  struct Case {
    std::string text, result;
  } cases[] = {
      {"9.50", "9.50"},
      {"-0.00", "0.00"},
      {"0009.5", "9.5"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"79228162514264337593543950336", "(none)"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000001", "(none)"},
      {"1.2.3", "(none)"},
      {"", "(none)"},
      {"-", "(none)"},
      {".", "(none)"},
      {"1e5", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(Decimal::Parse(c.text)), c.result) << c.text;
  EXPECT_EQ(Text(Decimal::ParseFloat("1.5E-07")), "0.00000015");
  // Parse refuses this text, but ParseFloat rounds it to 28 decimals, leaving zero.
  EXPECT_EQ(Text(Decimal::ParseFloat("0.00000000000000000000000000001")),
            "0.0000000000000000000000000000");
}

TEST(DecimalTest, Arithmetic) {
  EXPECT_EQ(Decimal::Add(D("9.5"), D("0.25")).ToString(), "9.75");
  // The result keeps the longer scale of the two operands.
  EXPECT_EQ(Decimal::Subtract(D("1"), D("1.00")).ToString(), "0.00");
  EXPECT_EQ(Decimal::Multiply(D("0.01"), D("0.5")).ToString(), "0.005");
  EXPECT_EQ(Decimal::Divide(D("10"), D("4")).ToString(), "2.5");
  EXPECT_EQ(Decimal::Divide(D("10"), D("3")).ToString(), "3.3333333333333333333333333333");
  // The last digit is rounded, not cut: it ends in 7.
  EXPECT_EQ(Decimal::Divide(D("20"), D("3")).ToString(), "6.6666666666666666666666666667");
  // Floor goes down, not toward zero, so -3.33... becomes -4.
  EXPECT_EQ(Decimal::Divide(D("-10"), D("3")).Floor().ToString(), "-4");
  EXPECT_EQ(Decimal::Divide(D("10"), D("3")).Floor().ToString(), "3");
  EXPECT_THROW(Decimal::Divide(D("1"), D("0.00")), std::domain_error);
  EXPECT_THROW(Decimal::Add(D("79228162514264337593543950335"), D("1")), DecimalOverflow);
  EXPECT_THROW(Decimal::Multiply(D("79228162514264337593543950335"), D("2")), DecimalOverflow);
  // A sum past 96 bits keeps what it can by dropping decimals.
  EXPECT_EQ(Decimal::Add(D("7922816251426433759354395033.5"), D("0.5")).ToString(),
            "7922816251426433759354395034");
}

TEST(DecimalTest, RoundingAndComparing) {
  // Halves round away from zero on both sides; rounding to even would make the 2.5 below a 2.
  EXPECT_EQ(D("0.005").Round(2).ToString(), "0.01");
  EXPECT_EQ(D("-0.005").Round(2).ToString(), "-0.01");
  EXPECT_EQ(D("-0.004").Round(2).ToString(), "0.00");
  EXPECT_EQ(D("2.5").Round(0).ToString(), "3");
  // Rounding to more places than there are adds no zeros.
  EXPECT_EQ(D("9.5").Round(2).ToString(), "9.5");
  EXPECT_EQ(Decimal::Compare(D("9.5"), D("9.50")), 0);
  EXPECT_EQ(Decimal::Compare(D("-1"), D("0.5")), -1);
  EXPECT_TRUE(D("0") == D("-0.00"));
  EXPECT_EQ(Text(Decimal::FromDouble(0.8)), "0.8");
  // The double sum is slightly above 0.3, and conversion at 15 significant digits removes that
  // error.
  EXPECT_EQ(Text(Decimal::FromDouble(0.1 + 0.2)), "0.3");
  EXPECT_EQ(Text(Decimal::FromDouble(1e15)), "1000000000000000");
  EXPECT_EQ(Text(Decimal::FromDouble(1.0 / 3)), "0.333333333333333");
  EXPECT_EQ(Text(Decimal::FromDouble(1e30)), "(none)");
  EXPECT_EQ(D("9.50").ToDouble(), 9.5);
}

}  // namespace
}  // namespace Wendril::Platform
