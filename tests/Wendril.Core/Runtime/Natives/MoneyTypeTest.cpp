/*
 * Checks money values: arithmetic, equality and order, conversion between currencies, literals,
 * and the country and currency tables behind them. Operators are reached through
 * NativeTypeRegistry, as for other native types, while rate handling calls MoneyType directly.
 * Money builds the operands, and Outcome turns a result or a WendrilException into text that the
 * tables can compare. Rates come from a table carried by the value, from a lookup passed to Add,
 * or from configured settings, whose validation is tested last.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/CountryCodes.h"
#include "Wendril.Core/Runtime/Natives/MoneyExchangeRates.h"
#include "Wendril.Core/Runtime/Natives/MoneyLiterals.h"
#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// EXPECT_TRUE is used because the ASSERT macros need a function that returns void. A failed parse
// is recorded and the test goes on with whatever v then holds.
Value Money(std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  EXPECT_TRUE(NativeTypeRegistry::Get(u"money")->Parse(text, v, problem)) << Encode(text);
  return v;
}

// Runs f inside the try block, so errors thrown while the value is being computed are turned into
// text as well.
template <typename F>
std::string Outcome(F&& f) {
  try {
    return Encode(Values::ToStr(f()));
  } catch (const WendrilException& e) {
    return "!" + Encode(e.Type()) + ": " + Encode(e.Message());
  }
}

// TryBinary returning false means that no native type took the operator. That shows as "(not
// handled)", which can't be confused with an operator that was taken and then threw.
std::string Binary(std::u16string_view op, const Value& a, const Value& b) {
  return Outcome([&] {
    Value result;
    if (!NativeTypeRegistry::TryBinary(op, a, b, result)) return Value::Text(u"(not handled)");
    return result;
  });
}

TEST(MoneyTypeTest, Operators) {
  Value n3 = Value::Number(3), n4 = Value::Number(4), n0 = Value::Number(0);
  // Results are rounded to the currency's digits, with halves going away from zero: 0.01 * 0.5 is
  // 0.005 and gives 0.01, and -0.005 gives -0.01. Dividing money by money gives a plain number, so
  // 10 / 2.50 is 4. The ~/ operator rounds down, not towards zero: -10 ~/ 3 is -4.
  struct Case {
    std::u16string op;
    Value left, right;
    // The overflow rows sit at the edge of what the amount can hold. JPY
    // 79228162514264337593543950335 is 2^96 - 1 and still parses, but adding 1 to it must throw
    // instead of wrapping or losing digits.
    std::string result;
  } cases[] = {
      {u"+", Money(u"GBP 9.50"), Money(u"GBP 0.50"), "GBP 10.00"},
      {u"-", Money(u"GBP 10"), Money(u"GBP 0.50"), "GBP 9.50"},
      {u"-", Money(u"GBP 10"), Money(u"EUR 1"),
       "!Type: Can't subtract GBP 10.00 and EUR 1.00: they are in different currencies. Convert "
       "one to the other's currency first."},
      {u"+", Money(u"GBP 10"), Money(u"EUR 5"),
       "!Type: Can't add GBP 10.00 and EUR 5.00: they are in different currencies. Pass a rate to "
       "->add() or register EUR to GBP with @set_exchange_rate()."},
      {u"*", Money(u"GBP 9.50"), n3, "GBP 28.50"},
      {u"*", n3, Money(u"GBP 9.50"), "GBP 28.50"},
      {u"*", Money(u"GBP 0.01"), Value::Number(0.5), "GBP 0.01"},
      {u"*", Money(u"GBP 0.01"), Value::Number(-0.5), "GBP -0.01"},
      {u"*", Money(u"GBP 1"), Value::Number(1e16),
       "!Math: 10000000000000000 is too large to use with money."},
      {u"/", Money(u"GBP 10"), n3, "GBP 3.33"},
      {u"/", Money(u"GBP 10"), n4, "GBP 2.50"},
      {u"/", Money(u"GBP 10"), n0, "!Math: Division by zero."},
      {u"/", Money(u"GBP 10"), Money(u"GBP 2.50"), "4"},
      {u"/", Money(u"GBP 10"), Money(u"GBP 3"), "3.33333333333333"},
      {u"/", Money(u"GBP 10"), Money(u"GBP 0"), "!Math: Division by zero."},
      {u"~/", Money(u"GBP 10"), Money(u"GBP 3"), "3"},
      {u"~/", Money(u"GBP -10"), Money(u"GBP 3"), "-4"},
      {u"*", Money(u"GBP 79228162514264337593543950.33"), Value::Number(10000),
       "!Math: The result is too large to represent exactly in money arithmetic."},
      {u"+", Money(u"JPY 79228162514264337593543950335"), Money(u"JPY 1"),
       "!Math: The result of adding these amounts is too large to represent exactly in money "
       "arithmetic."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Binary(c.op, c.left, c.right), c.result)
        << Encode(Values::ToStr(c.left)) << " " << Encode(c.op);
  }
  Value negated;
  // The returned bool says whether the value was handled, and the answer is in the out parameter,
  // so it is asserted before the answer is read.
  ASSERT_TRUE(NativeTypeRegistry::TryNegate(Money(u"GBP 9.50"), negated));
  EXPECT_EQ(Encode(Values::ToStr(negated)), "GBP -9.50");
  bool falsy = false;
  ASSERT_TRUE(NativeTypeRegistry::TryFalsy(Money(u"GBP 0.00"), falsy));
  EXPECT_TRUE(falsy);
  // The flag is still true from the zero amount, so the check below also proves that this call
  // wrote to it.
  ASSERT_TRUE(NativeTypeRegistry::TryFalsy(Money(u"GBP 0.01"), falsy));
  EXPECT_FALSE(falsy);
}

TEST(MoneyTypeTest, EqualityAndOrder) {
  bool equal = false;
  ASSERT_TRUE(NativeTypeRegistry::TryEquals(Money(u"GBP 9.50"), Money(u"GBP 9.5"), equal));
  EXPECT_TRUE(equal);
  // Equality across currencies is an ordinary false, whereas ordering them, further down, throws
  // because there is no answer to give.
  ASSERT_TRUE(NativeTypeRegistry::TryEquals(Money(u"GBP 1"), Money(u"EUR 1"), equal));
  EXPECT_FALSE(equal);
  int order = 0;
  ASSERT_TRUE(NativeTypeRegistry::TryCompare(Money(u"GBP 1"), Money(u"GBP 2"), u"lt", order));
  EXPECT_EQ(order, -1);
  EXPECT_EQ(Outcome([] {
              // The exception leaves TryCompare before the return is reached, so a result of 0
              // here would mean that the currencies were compared after all.
              int o = 0;
              NativeTypeRegistry::TryCompare(Money(u"GBP 1"), Money(u"EUR 2"), u"lt", o);
              return Value::Number(o);
            }),
            "!Type: Can't compare GBP 1.00 and EUR 2.00: they are in different currencies. "
            "Convert one to the other's currency first.");
}

TEST(MoneyTypeTest, RatesTables) {
  auto rates = MapObject::Make();
  // The rate is what one EUR is worth in the currency of the value holding the table, GBP here.
  // EUR 5 * 0.8 is GBP 4, which makes the first sum 14.00; EUR 1.25 then adds 1.00 to reach 15.00.
  rates->Set(u"EUR", Value::Number(0.8));
  Value with = MoneyType::WithRates(Money(u"GBP 10"), Value::Object(rates));
  Value sum = MoneyType::Add(with, Money(u"EUR 5"), nullptr, std::nullopt, u"->add()");
  EXPECT_EQ(Encode(Values::ToStr(sum)), "GBP 14.00");
  // The sum keeps the table, so it converts again.
  EXPECT_EQ(Encode(Values::ToStr(
                MoneyType::Add(sum, Money(u"EUR 1.25"), nullptr, std::nullopt, u"->add()"))),
            "GBP 15.00");
  // The value's own table wins over any other lookup.
  MoneyType::RateLookup lookup = [](std::u16string_view, std::u16string_view) {
    return Platform::Decimal::Parse("2");
  };
  EXPECT_EQ(Encode(Values::ToStr(
                MoneyType::Add(with, Money(u"EUR 5"), &lookup, std::nullopt, u"->add()"))),
            "GBP 14.00");
  EXPECT_EQ(Encode(Values::ToStr(MoneyType::Add(Money(u"GBP 10"), Money(u"EUR 5"), &lookup,
                                                std::nullopt, u"->add()"))),
            "GBP 20.00");

  // Builds a new map for each call and gives "(none)" when the rates are acceptable.
  auto problem = [](std::initializer_list<std::pair<std::u16string, Value>> entries) {
    auto map = MapObject::Make();
    for (const auto& [k, v] : entries) map->Set(k, v);
    return Encode(MoneyType::RatesProblem(Value::Object(map)).value_or(u"(none)"));
  };
  EXPECT_EQ(problem({{u"eur", Value::Number(0.8)}}), "(none)");
  EXPECT_EQ(problem({{u"EURO", Value::Number(0.8)}}),
            "'EURO' in money rates must be an ISO 4217 currency code.");
  EXPECT_EQ(problem({{u"EUR", Value::Number(-1)}}),
            "The money rate for EUR must be a positive finite number in decimal range.");
  // The map keeps "eur" and "EUR" as separate keys. They clash only because currency codes in a
  // rates map are matched without regard to case.
  EXPECT_EQ(problem({{u"eur", Value::Number(0.8)}, {u"EUR", Value::Number(0.9)}}),
            "The money rates map lists EUR more than once.");
  EXPECT_EQ(Encode(MoneyType::RatesProblem(Value::Number(1)).value_or(u"")),
            "Money rates must be a map of currency codes to positive numbers, such as { EUR: 0.8 "
            "}.");
  EXPECT_TRUE(MoneyType::TryRate(Value::Number(1.25)).has_value());
  // Both this rate and the next are positive and finite, but too small or too large for a decimal,
  // so TryRate gives nothing.
  EXPECT_FALSE(MoneyType::TryRate(Value::Number(1e-30)).has_value());
  EXPECT_FALSE(MoneyType::TryRate(Value::Number(1e30)).has_value());
}

TEST(MoneyTypeTest, CountryAndCallingCodes) {
  // The code is found at the front of a full number, and its length varies: 44 from 447700900123,
  // but 353 from 353861234567. A leading 00 isn't skipped, so "0044" finds nothing.
  EXPECT_EQ(Encode(CountryCodes::CallingCode(u"447700900123").value_or(u"-")), "44");
  EXPECT_EQ(Encode(CountryCodes::CallingCode(u"1").value_or(u"-")), "1");
  EXPECT_EQ(Encode(CountryCodes::CallingCode(u"353861234567").value_or(u"-")), "353");
  EXPECT_EQ(Encode(CountryCodes::CallingCode(u"0044").value_or(u"-")), "-");
  const CurrencyRow* jpy = CountryCodes::Currency(u"JPY");
  ASSERT_NE(jpy, nullptr);
  // No decimal digits is what makes JPY amounts whole numbers, as the JPY9.5 literal below relies
  // on.
  EXPECT_EQ(jpy->Digits, 0);
  // These lookups don't fold case. Currency refuses "gbp", and Find refuses the mixed "Uk"
  // although it takes "uk".
  EXPECT_EQ(CountryCodes::Currency(u"gbp"), nullptr);
  EXPECT_EQ(CountryCodes::Find(u"Uk"), nullptr);
  ASSERT_NE(CountryCodes::Find(u"uk"), nullptr);
  const auto& codes = CountryCodes::TwoLetterCodes();
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_NE(std::find(codes.begin(), codes.end(), u"GB"), codes.end());
}

TEST(MoneyTypeTest, Literals) {
  // An amount name is a known currency code in capitals followed directly by digits. GBP has no
  // digits, ZZZ isn't a known currency, and GB950 has only two letters before its number.
  struct Case {
    std::u16string name;
    bool amount;
  } cases[] = {
      {u"GBP950", true}, {u"JPY1", true},  {u"GBP", false},    {u"Gbp950", false},
      {u"GBP9x", false}, {u"ZZZ9", false}, {u"gbp950", false}, {u"GB950", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MoneyLiterals::IsAmountName(c.name), c.amount);
  EXPECT_EQ(Encode(Values::ToStr(MoneyLiterals::Read(u"GBP9.50"))), "GBP 9.50");
  // A name can look like an amount and still be refused when it is read, here because of the
  // currency's digits.
  EXPECT_EQ(Outcome([] { return MoneyLiterals::Read(u"JPY9.5"); }),
            "!Syntax: 'JPY9.5' isn't money: JPY amounts are whole numbers.");
}

TEST(MoneyTypeTest, ValidatesConfiguredRates) {
  // An empty result means that the settings were accepted. Each error names the full path of the
  // setting at fault, down to the pair of currencies where there is one. EUR to "eur" counts as
  // the same currency despite the case, so its rate of 2 is refused.
  struct Case {
    std::u16string json;
    std::string result;
  } cases[] = {
      {u"{}", ""},
      {u"{ \"money\": { \"exchange_rates\": { \"EUR\": { \"GBP\": 0.85, \"USD\": 1.08 } } } }", ""},
      {u"{ \"money\": { \"exchange_rates\": 5 } }",
       "money.exchange_rates must be a map from source currencies to destination rate maps."},
      {u"{ \"money\": { \"exchange_rates\": { \"EUR\": 0.85 } } }",
       "money.exchange_rates.EUR must be a map of destination currencies to rates."},
      {u"{ \"money\": { \"exchange_rates\": { \"EURO\": { \"GBP\": 1 } } } }",
       "money.exchange_rates.EURO needs an ISO 4217 currency code."},
      {u"{ \"money\": { \"exchange_rates\": { \"EUR\": { \"eur\": 2 } } } }",
       "money.exchange_rates.EUR.eur must be 1 for a currency converted to itself."},
      {u"{ \"money\": { \"exchange_rates\": { \"EUR\": { \"GBP\": -1 } } } }",
       "money.exchange_rates.EUR.GBP: An exchange rate must be a positive finite number in "
       "decimal range."},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      MoneyExchangeRates::ValidateSettings(ConfigLoader::Copied(Values::ParseJson(c.json)));
    } catch (const WendrilException& e) {
      got = Encode(e.Message());
      // Checked inside the handler, because rows that pass throw nothing and have no type to
      // compare.
      EXPECT_EQ(Encode(e.Type()), "Config");
    }
    EXPECT_EQ(got, c.result) << Encode(c.json);
  }
}

}  // namespace
}  // namespace Wendril::Core
