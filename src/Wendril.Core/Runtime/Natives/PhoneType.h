// The phone type: an E.164 number, "+" and 8 to 15 digits, split into its
// country calling code and national number.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

// Equality is by text and there is no ordering, so two spellings such as +44 7700 900123 and
// +447700900123 can only be equal if Parse reduces both to the same text. Change what Parse stores
// and equality changes with it.
class PhoneType final : public NativeType {
 public:
  std::u16string Name() const override { return u"phone"; }
  std::u16string Description() const override {
    return u"A phone number in E.164: + then the country code and number, 8 to 15 digits. "
           u"Spaces, dots, dashes and brackets are dropped.";
  }
  std::u16string Example() const override { return u"+447700900123"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  // The one option name this type declares; OptionProblems is handed the whole option map and
  // returns a list, so it can report several problems at once.
  std::vector<std::u16string> Options() const override { return {u"countries"}; }
  std::vector<std::u16string> OptionProblems(const Value& value,
                                             const MapObject& options) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;

  static std::vector<std::u16string> Texts(const Value& option);
};

}  // namespace Wendril::Core
