// The semantic version type: three numbers, an optional prerelease and build
// metadata; ordered by version precedence (build metadata ignored), matched
// against ranges (^1.2.0, ~1.2, >=1.0.0 <2.0.0, 1.x, alternatives with ||).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class SemverType final : public NativeType {
 public:
  std::u16string Name() const override { return u"semver"; }
  std::u16string Description() const override {
    return u"A semantic version such as 1.4.2, 2.0.0-beta.1 or 1.0.0+build.5. A leading v is "
           u"dropped.";
  }
  std::u16string Example() const override { return u"1.4.2"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override {
    return Read(text, result, problem);
  }
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override;
  void DeclareOperators(NativeOperators&) const override {}
  // In SemverMembers.cpp.
  void DeclareMembers(NativeMembers& members) const override;
  void DeclareListMembers(NativeListMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"0.1.0", u"1.0.0", u"1.0.0-beta.1", u"2.0.0"};
  }

  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    return methods;
  }

  static bool Read(std::u16string_view text, Value& result, std::optional<std::u16string>& problem);
  // The value, or the Value error "'<text>' isn't a semver: <problem>.".
  static Value Require(std::u16string_view text);
  static int Compare(const Value& a, const Value& b);
  // True or false, or the problem of a malformed range.
  static bool Satisfies(const Value& version, std::u16string_view range,
                        std::optional<std::u16string>& problem);
  // "major", "minor" or "patch"; anything else is a Value error.
  static Value Bump(const Value& version, std::u16string_view part);
};

}  // namespace Wendril::Core
