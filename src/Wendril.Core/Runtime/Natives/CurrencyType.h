// The currency type: an ISO 4217 currency kept as its three capital letters,
// with its English name, symbol and number of decimals.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Natives/NativeValueContext.h"

namespace Wendril::Core {

class CurrencyType final : public NativeType {
 public:
  std::u16string Name() const override { return u"currency"; }
  std::u16string Description() const override {
    return u"An ISO 4217 currency code, kept in capitals: GBP, USD, EUR.";
  }
  std::u16string Example() const override { return u"GBP"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override {
    return Read(text, result, problem);
  }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"GBP", u"USD", u"EUR", u"JPY", u"CHF", u"CAD", u"AUD"};
  }
  // Every one the culture data knows, in ordinal order.
  std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const override;

  static bool Read(std::u16string_view text, Value& result, std::optional<std::u16string>& problem);
  // The currency of a code, or unset when it names none.
  static Value Find(std::optional<std::u16string_view> code);
  // The currency of a value's text, or the Value error "'<value>' isn't a currency: <problem>.".
  static Value Of(const Value& value);
  // The number of decimals of a currency value.
  static int Digits(const Value& currency);
  // "-" when below 0, the symbol, the magnitude with groups and exactly the currency's decimals.
  static std::u16string Format(const Value& currency, double amount);
};

}  // namespace Wendril::Core
