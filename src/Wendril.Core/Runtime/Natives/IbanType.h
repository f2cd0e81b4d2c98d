// The IBAN type: an international bank account number in capitals without
// spaces, guarded by its ISO 7064 mod-97 check digits.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class IbanType final : public NativeType {
 public:
  std::u16string Name() const override { return u"iban"; }
  std::u16string Description() const override {
    return u"An international bank account number, checked with its mod-97 digits. Kept in "
           u"capitals without spaces.";
  }
  std::u16string Example() const override { return u"GB82WEST12345698765432"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::optional<std::u16string> Article() const override { return u"an"; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
};

}  // namespace Wendril::Core
