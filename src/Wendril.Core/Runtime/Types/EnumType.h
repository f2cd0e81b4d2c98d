// An enum type: a named, closed set of words, which is also a script map from
// each member name to itself (Size.medium, 'large' in Size, a loop over the
// members in declared order). Made by enum declarations, by field-name types
// (Post.fields) and by unions of bare words (asc|desc).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Core {

class EnumType final : public MapObject, public IDeclaredType, public IDeclaredSource {
 public:
  // The name of a bare-dot function value such as .large, or none; installed
  // by the interpreter, which makes such values. Until then no value is one.
  using BareDotReader = std::optional<std::u16string> (*)(const Value& value);

  // A member named twice is kept once, at its first place.
  EnumType(std::u16string name, const std::vector<std::u16string>& members);

  std::u16string Name() const override { return name_; }
  // "a " + name unless a noun was set.
  std::u16string Noun() const;
  void SetNoun(std::u16string noun) { noun_ = std::move(noun); }
  const std::vector<std::u16string>& Members() const { return members_; }

  const ITypeModule* DeclaredIn() const override { return located_ ? module_ : nullptr; }
  std::int32_t DeclaredAt() const override { return offset_; }
  // Set by the declaration before the type is used.
  void SetDeclared(const ITypeModule* module, std::int32_t offset) {
    module_ = module;
    offset_ = offset;
    located_ = true;
  }

  // type + " has no '" + member + "'. Use one of: " + members + ".".
  static std::u16string NoMember(std::u16string_view type_name, std::u16string_view member,
                                 const std::vector<std::u16string>& members);
  // The member the value stands for; a Type error naming the members otherwise.
  std::u16string Check(const Value& value, std::u16string_view subject) const;

  static void SetBareDotReader(BareDotReader reader) noexcept;

  std::u16string_view ClassName() const override { return u"enum"; }

 private:
  std::u16string name_;
  std::optional<std::u16string> noun_;
  std::vector<std::u16string> members_;
  const ITypeModule* module_ = nullptr;
  std::int32_t offset_ = 0;
  bool located_ = false;
};

}  // namespace Wendril::Core
