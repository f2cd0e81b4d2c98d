// One parameter of a callee as the argument checks see it, whether the callee
// is a built-in command or method (a metadata signature) or a function the
// script declares. Binding and every later check of an argument (typed values,
// enum words, flags, groups) read these facts, whatever the callee is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Language {

struct ParameterSlot {
  std::u16string Name;
  bool Required = false;
  bool Variadic = false;
  bool Flag = false;
  std::optional<std::vector<std::u16string>> Values;
  // The phrase that names a script parameter's enum in messages.
  std::optional<std::u16string> TypeName;
  std::optional<std::vector<std::u16string>> ItemValues;
  // The kind of word the parameter takes without quotes.
  std::optional<std::u16string> RawText;
  std::optional<std::u16string> Type;
  bool AcceptsModel = false;
  bool OptionalNativeCallback = false;
  bool ScriptParameter = false;
  Syntax::TypeArgumentConstraint TypeConstraint = Syntax::TypeArgumentConstraint::None;
  std::shared_ptr<const Syntax::Signature> FunctionSignature;
  bool NonEmptyText = false;
  int32_t Group = -1;
  bool GroupOptional = false;
  bool PositionalOnly = false;
  bool UsesResult = false;

  bool InGroup() const { return Group >= 0; }
  bool IsEnum() const { return Values && !Values->empty(); }
  bool IsEnumList() const { return ItemValues && !ItemValues->empty(); }
  // What the shared binder works on.
  Syntax::BindingSlot Plan() const;
  // The declared form of a written word the slot accepts.
  std::optional<std::u16string> Match(std::u16string_view word) const;
  std::optional<std::u16string> MatchItem(std::u16string_view word) const;
  bool operator==(const ParameterSlot& other) const;

  // The pieces of a comma-separated list, commas inside quotes and brackets kept.
  static std::vector<std::u16string_view> SplitOptions(std::u16string_view text);
};

using SlotList = std::vector<ParameterSlot>;

}  // namespace Wendril::Language
