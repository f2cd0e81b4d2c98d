// The network port type: a whole number from 1 to 65535, held as a plain
// number once it has been checked.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

// Values are plain numbers, so equality and ordering are the type's own numeric ones instead of
// the shared text ones: 443 sorts before 8080, and 080 parses to the same value as 80.
class PortType final : public NativeType {
 public:
  std::u16string Name() const override { return u"port"; }
  std::u16string Description() const override {
    return u"A network port, a whole number from 1 to 65535.";
  }
  std::u16string Example() const override { return u"8080"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  bool TakesNumbers() const override { return true; }
  bool TakesBareWords() const override { return false; }
  bool HasLiteralForm() const override { return true; }
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override;
  void DeclareOperators(NativeOperators&) const override {}
  std::vector<std::u16string> Completions() const override {
    return {u"80", u"443", u"8080", u"3000", u"5432"};
  }
  // An empty list is not the same as std::nullopt: it is an explicit answer that names no string
  // methods. Keep the optional engaged when editing this.
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{};
  }
};

}  // namespace Wendril::Core
