// The hex type: hexadecimal digits such as a digest, kept in lower case
// without a 0x prefix. Ordered by text; a declaration may require a number of
// bytes.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class HexType final : public NativeType {
 public:
  std::u16string Name() const override { return u"hex"; }
  std::u16string Description() const override {
    return u"Hexadecimal digits, such as a hash: a3f9c0. Lowercased; 0x is dropped.";
  }
  std::u16string Example() const override { return u"a3f9c0"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::vector<std::u16string> Options() const override { return {u"bytes"}; }
  std::vector<std::u16string> OptionProblems(const Value& value,
                                             const MapObject& options) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"upper");
    return methods;
  }
};

}  // namespace Wendril::Core
