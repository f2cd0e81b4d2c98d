// A type made from one other type by adding rules (type Age with [int]
// { min: 0 }, or string(min: 1) where a type is used). Its values are the
// base's values that pass the rules. Made by declarations and by type
// references; the shape mapper checks values against it. Immutable once its
// declaration is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Syntax {
class MarkupElement;
}  // namespace Wendril::Syntax

namespace Wendril::Core {

class RefinedType final : public HeapObject,
                          public IWObject,
                          public IDeclaredType,
                          public IDeclaredSource {
 public:
  // The problems (maps of path, field and message) that mapping data onto
  // the type would report, without raising; installed by the conversion
  // entry points. The call's context gives the interpreter that runs the
  // type's validators and normalize rule.
  using CheckHook = Value (*)(CallContext& context, const RefinedType& type, const Value& data);
  // Whether a method's function mentions .ahead or .behind; installed by the
  // typed-list neighbours.
  using NeighboursHook = bool (*)(const Value& function);
  // A call's positional arguments; installed by the interpreter, which
  // defines the call context.
  using ArgumentReader = std::vector<Value> (*)(CallContext& context);

  RefinedType(std::u16string name, TypeRefPtr base, const TypeRulesPtr& rules,
              std::optional<std::u16string> description, const ITypeScope* scope,
              const ITypeModule* module, Ref<MapObject> methods);

  // The type's own methods (name to function), or null.
  const Ref<MapObject> Methods;
  const std::u16string TypeNameText;
  const TypeRefPtr Base;
  const TypeRulesPtr Rules;
  const std::optional<std::u16string> Description;
  const ITypeScope* const Scope;
  const ITypeModule* const Module;
  const Ref<RefinedType> Parent;

  // Set by the declaration before the type is used: the type's catch clauses, each with the
  // type that declares it, its own before those of the types it is made from.
  std::vector<std::pair<const Syntax::MarkupElement*, const RefinedType*>> Catches;
  std::optional<Syntax::DecodedText> Factory;
  void SetDeclared(const ITypeModule* module, std::int32_t offset) {
    declared_in_ = module;
    declared_at_ = offset;
  }

  bool HasMethods() const { return has_methods_; }
  // The type whose value rule gives what values read as, or null.
  const RefinedType* ValueOwner() const { return value_owner_; }
  // Set when the type and its chain are plain rules over string.
  const RefinedType* StaticTextRoot() const { return static_text_root_; }

  std::u16string Name() const override { return TypeNameText; }
  const ITypeModule* DeclaredIn() const override { return declared_in_; }
  std::int32_t DeclaredAt() const override { return declared_at_; }

  // The built-in name at the bottom.
  std::u16string Root() const;
  bool IsA(const RefinedType& other) const;
  // The owner type and the function of the nearest method of that name.
  std::optional<std::pair<const RefinedType*, Value>> TryFindMethod(std::u16string_view name) const;
  bool IsMadeByFactory() const;
  bool KeepsType() const;
  bool ReadsNeighbours() const;

  static void SetCheckHook(CheckHook hook) noexcept;
  static void SetNeighboursHook(NeighboursHook hook) noexcept;
  static void SetArgumentReader(ArgumentReader reader) noexcept;
  static ArgumentReader GetArgumentReader() noexcept;

  std::u16string TypeName() const override { return u"type"; }
  bool TryGetMember(std::u16string_view name, Value& result) override;
  bool TryCallMethod(CallContext& context, std::u16string_view name, Value& result) override;
  std::u16string ToText() const override { return TypeNameText; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return TypeNameText; }
  std::u16string_view ClassName() const override { return u"type"; }

 private:
  static Ref<RefinedType> FindParent(const TypeRefPtr& base, const ITypeScope* scope,
                                     const ITypeModule* module);

  bool has_methods_ = false;
  const RefinedType* value_owner_ = nullptr;
  const RefinedType* static_text_root_ = nullptr;
  const ITypeModule* declared_in_ = nullptr;
  std::int32_t declared_at_ = 0;
  // 0 not worked out, 1 no, 2 yes; two threads may both work it out.
  mutable std::atomic<std::int8_t> neighbours_{0};
};

}  // namespace Wendril::Core
