// The network card address type, kept as six lower-case hex pairs joined by
// ':' whatever separators it was written with.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

// Holds no state of its own: Parse builds each value as canonical text, and equality and ordering
// then work on that text alone.
class MacType final : public NativeType {
 public:
  std::u16string Name() const override { return u"mac"; }
  std::u16string Description() const override {
    return u"A network card's MAC address, written as six lowercase pairs: 00:1a:2b:3c:4d:5e.";
  }
  std::u16string Example() const override { return u"00:1a:2b:3c:4d:5e"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  // Comparing text is enough because Parse leaves one spelling for each address.
  const Equality& GetEquality() const override { return Equality::Text(); }
  // Each value is 17 characters long with lower-case digits, so no difference of length or case
  // can affect the order.
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  std::vector<std::u16string> Completions() const override { return {u"ff:ff:ff:ff:ff:ff"}; }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    methods.emplace_back(u"upper");
    return methods;
  }
};

}  // namespace Wendril::Core
