// The uuid type: versions 1 to 8 and the nil and max UUIDs, in any accepted
// spelling, kept as the value model's uuid in lower-case 8-4-4-4-12 form.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class UuidType final : public NativeType {
 public:
  std::u16string Name() const override { return u"uuid"; }
  std::u16string Description() const override {
    return u"A UUID, versions 1 to 8 and the nil and max UUIDs, lowercased to 8-4-4-4-12.";
  }
  std::u16string Example() const override { return u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  // The version option is checked by the declaration rules, not here.
  std::vector<std::u16string> Options() const override { return {u"v"}; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{u"contains",   u"starts_with",    u"ends_with", u"upper",
                                       u"slice",      u"split",          u"pad",       u"escape",
                                       u"url_encode", u"markdown_escape"};
  }
  std::vector<std::u16string> Completions() const override {
    return {u"00000000-0000-0000-0000-000000000000"};
  }
  std::optional<std::u16string> JsonFormat() const override { return u"uuid"; }
  bool IgnoresCase() const override { return true; }
  bool HasLiteralForm() const override { return true; }
};

}  // namespace Wendril::Core
