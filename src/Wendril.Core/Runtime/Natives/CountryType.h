// The country type: an ISO 3166 country kept as its two-letter code, read
// from the two- or three-letter code or the English name.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Natives/NativeValueContext.h"

namespace Wendril::Core {

class CountryType final : public NativeType {
 public:
  std::u16string Name() const override { return u"country"; }
  std::u16string Description() const override {
    return u"An ISO 3166 country code. Two-letter, three-letter and English names are read; it is "
           u"kept as two capitals, such as GB.";
  }
  std::u16string Example() const override { return u"GB"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override {
    return Read(text, result, problem);
  }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"GB", u"US", u"IE", u"FR", u"DE", u"ES", u"IT", u"NL", u"CA", u"AU"};
  }
  // Every one the culture data knows, in ordinal order.
  std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const override;

  static bool Read(std::u16string_view text, Value& result, std::optional<std::u16string>& problem);
  // The country of a value's text, or the Value error "'<value>' isn't a country: <problem>.".
  static Value Of(const Value& value);
};

}  // namespace Wendril::Core
