// The payment card type: the digits of a card number guarded by the Luhn
// check digit, shown masked apart from its last four digits.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class CardType final : public NativeType {
 public:
  std::u16string Name() const override { return u"card"; }
  std::u16string Description() const override {
    return u"A payment card number, checked with the Luhn digit. It prints masked apart from the "
           u"last four digits.";
  }
  std::u16string Example() const override { return u"'4242 4242 4242 4242'"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  bool Secret() const override { return true; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{};
  }

  // The brand by the number's leading digits: "visa", "mastercard", ... or "unknown".
  static std::u16string Brand(std::u16string_view digits);
};

}  // namespace Wendril::Core
