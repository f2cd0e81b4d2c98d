// The money type: an amount in one currency, kept exact as a 128-bit decimal
// rounded to the currency's minor unit. Sums are made in whole minor units,
// a foreign amount is converted through a rate before it is added, and an
// amount is shared into parts that add up to it exactly.
#pragma once

#include <functional>
#include <map>
#include <optional>

#include "Platform/Decimal/Decimal.h"
#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class BigInt;
class WendrilHost;

class MoneyType final : public NativeType {
 public:
  using Decimal = Platform::Decimal;
  // Where an addition looks for a rate that the left amount does not carry:
  // (from, to) to the rate, or none.
  using RateLookup =
      std::function<std::optional<Decimal>(std::u16string_view from, std::u16string_view to)>;

  std::u16string Name() const override { return u"money"; }
  std::u16string Description() const override {
    return u"An amount with a currency. Write GBP9.50 directly in expressions. Typed money also "
           u"accepts text such as 'GBP 9.50', '£9.50' and '$12'. Displays the code and the "
           u"currency's decimal places.";
  }
  std::u16string Example() const override { return u"GBP9.50"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::vector<std::u16string> Options() const override { return {u"rates"}; }
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override;
  void DeclareOperators(NativeOperators& operators) const override;
  void DeclareMembers(NativeMembers& members) const override;
  void DeclareCommands(PackageBuilder& builder) const override;
  void DeclareListMembers(NativeListMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{};
  }

  // A value of `amount` in the currency of `currency_or_money` (a currency or
  // a money value, whose rates table it carries over), rounded halves away
  // from zero to the currency's decimals.
  static Value Of(const Decimal& amount, const Value& currency_or_money);
  static Decimal Amount(const Value& money);
  static std::u16string Code(const Value& money);
  static int Digits(const Value& money);
  // The rates table a value carries, if any: code to rate.
  static std::optional<std::map<std::u16string, Decimal>> Rates(const Value& money);
  // `right` when both are in one currency, else the Type error naming `verb`.
  static const Value& Same(const Value& left, const Value& right, std::u16string_view verb);
  static Value Add(const Value& left, const Value& right, const RateLookup* lookup,
                   std::optional<Decimal> rate, std::u16string_view display);
  static Decimal IncomingRate(const Value& left, const Value& right, const RateLookup* lookup);
  static Decimal Factor(double number);
  static const Decimal& Divisor(const Decimal& divisor);
  static std::vector<Value> Allocate(const Value& money, const std::vector<Decimal>& ratios);
  static std::optional<Decimal> TryRate(const Value& value);
  static Decimal RequireRate(const Value& value);
  // The first problem of a rates option, or none with the table filled.
  static std::optional<std::u16string> ReadRates(const Value& value,
                                                 std::map<std::u16string, Decimal>& table);
  static std::optional<std::u16string> RatesProblem(const Value& value);
  static Value WithRates(const Value& money, const Value& rates);
  std::vector<std::u16string> OptionProblems(const Value& value,
                                             const MapObject& options) const override;
};

}  // namespace Wendril::Core
