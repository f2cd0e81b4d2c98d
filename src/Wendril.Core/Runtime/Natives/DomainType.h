// The domain name type: a DNS name kept lower-case in its Unicode form, with
// its IDNA (xn--) form, its labels and its last label beside it.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class DomainType final : public NativeType {
 public:
  std::u16string Name() const override { return u"domain"; }
  std::u16string Description() const override {
    return u"A domain name such as example.com or shop.example.co.uk, lowercased, without a "
           u"trailing dot.";
  }
  std::u16string Example() const override { return u"example.com"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::optional<std::u16string> JsonFormat() const override { return u"hostname"; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"example.com", u"example.org"};
  }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    methods.emplace_back(u"upper");
    return methods;
  }

  // The first problem of a name in its ASCII form, or none.
  static std::optional<std::u16string> Problem(std::u16string_view ascii);
  // True when the value is `other` or a name under it.
  static bool IsSubdomainOf(const Value& value, const Value& other);
};

}  // namespace Wendril::Core
