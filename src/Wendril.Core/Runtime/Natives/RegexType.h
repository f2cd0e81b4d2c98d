// The regex type: a regular expression with flags i, m, s and x, whose values
// are the value model's regex values. Its members test, match, replace and
// split text; every match runs under the regex engine's limits.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class RegexType final : public NativeType {
 public:
  std::u16string Name() const override { return u"regex"; }
  std::u16string Description() const override {
    return u"A regular expression with flags i, m, s and x, written /.../ in code.";
  }
  std::u16string Example() const override { return u"/^[a-z]+$/i"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    return std::vector<std::u16string>{u"contains", u"starts_with", u"ends_with",
                                       u"count",    u"escape",      u"markdown_escape"};
  }
  std::optional<std::u16string> JsonFormat() const override { return u"regex"; }
  bool IgnoresCase() const override { return true; }
  bool HasLiteralForm() const override { return true; }
};

}  // namespace Wendril::Core
