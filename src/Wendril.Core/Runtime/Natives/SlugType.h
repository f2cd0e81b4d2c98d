// The slug type: lower-case ASCII words joined by single dashes, for URLs.
// `Slugify` turns any text into one (accents dropped); it backs the @slugify
// command and the suggestion in the parse problem.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class SlugType final : public NativeType {
 public:
  std::u16string Name() const override { return u"slug"; }
  std::u16string Description() const override {
    return u"Lowercase words joined by -, for URLs: my-first-post.";
  }
  std::u16string Example() const override { return u"my-first-post"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  void DeclareCommands(PackageBuilder& builder) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.insert(methods.end(), {u"split", u"upper", u"replace"});
    return methods;
  }

  // Always a valid slug: "post" when nothing of the text is left.
  static std::u16string Slugify(std::u16string_view text);
};

}  // namespace Wendril::Core
