// The locale type: a BCP 47 language tag such as en-GB, read with "_" or "-"
// in any case, checked against ICU's locale data and kept in its usual case;
// it writes numbers and dates its way.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Natives/NativeValueContext.h"

namespace Wendril::Core {

class LocaleType final : public NativeType {
 public:
  std::u16string Name() const override { return u"locale"; }
  std::u16string Description() const override {
    return u"A language tag (BCP 47) such as en, en-GB or pt-BR, in its usual case.";
  }
  std::u16string Example() const override { return u"en-GB"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"en", u"en-GB", u"en-US", u"fr", u"fr-FR", u"de", u"de-DE", u"es", u"pt-BR", u"ja"};
  }
  // Every one the culture data knows, in ordinal order.
  std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    return methods;
  }
};

}  // namespace Wendril::Core
