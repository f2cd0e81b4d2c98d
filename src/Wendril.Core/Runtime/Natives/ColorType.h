// The colour type: CSS hex forms, rgb()/rgba() and the common colour names,
// kept as lower-case #rrggbb (#rrggbbaa with alpha), with mixing, lightening,
// darkening and the WCAG luminance and contrast ratio.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class ColorType final : public NativeType {
 public:
  std::u16string Name() const override { return u"color"; }
  std::u16string Description() const override {
    return u"A colour: #rgb, #rrggbb, #rrggbbaa, rgb(...) or a CSS name. Kept as lowercase "
           u"#rrggbb (#rrggbbaa with alpha).";
  }
  std::u16string Example() const override { return u"#ff8800"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  // In ColorMembers.cpp.
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"black", u"white", u"red", u"green", u"blue", u"orange", u"gray", u"transparent"};
  }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"upper");
    return methods;
  }

  static Value Of(double r, double g, double b, double a);
  // The part "r", "g", "b" or "a".
  static double Ch(const Value& colour, std::u16string_view name);
  // The value as a colour, or the Value error "'<text>' isn't a color: <problem>.".
  static Value Other(const Value& value);
  static double Luminance(const Value& colour);
  static std::u16string Hex(const Value& colour);
  static std::u16string Css(const Value& colour);
  // `amount` is already clamped to 0 to 1.
  static Value Mix(const Value& colour, const Value& other, double amount);
  static Value Lighten(const Value& colour, double amount);
  static Value Darken(const Value& colour, double amount);
  static double ContrastRatio(const Value& colour, const Value& other);
};

}  // namespace Wendril::Core
