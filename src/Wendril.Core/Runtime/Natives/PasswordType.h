// The password type: reads a password value, declares its rule options and
// the members that hash, verify and score it. A password answers no string
// methods and no comparison.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class PasswordType final : public NativeType {
 public:
  std::u16string Name() const override { return u"password"; }
  std::u16string Description() const override {
    return u"A secret. It prints as ********, can't be compared with ==, and is hashed to be "
           u"stored.";
  }
  std::u16string Example() const override { return u"'amber lantern pebbles cactus'"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::vector<std::u16string> Options() const override {
    return {u"upper", u"lower", u"digit", u"symbol", u"common", u"score", u"algorithm"};
  }
  const Equality& GetEquality() const override { return Equality::Never(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{};
  }
  std::optional<std::u16string> JsonFormat() const override { return u"password"; }
  bool Secret() const override { return true; }
  bool IgnoresCase() const override { return true; }
  bool HasLiteralForm() const override { return true; }
};

}  // namespace Wendril::Core
