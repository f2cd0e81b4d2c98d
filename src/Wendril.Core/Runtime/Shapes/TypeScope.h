// A scope of variables that the declared types make for themselves: a type's
// own scope (which answers Self with the type), and the short-lived scopes in
// which defaults, computed fields and validators are evaluated.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class TypeScope final : public ITypeScope {
 public:
  explicit TypeScope(const ITypeScope* parent) : parent_(parent) {}

  const ITypeScope* Parent() const { return parent_; }
  // Declares or replaces a variable of this scope.
  void Declare(std::u16string_view name, Value value);
  const std::vector<std::pair<std::u16string, Value>>& OwnVariables() const { return own_; }
  // The type that Self names here; held without a count, since the type owns
  // this scope.
  void SetSelf(HeapObject* self) { self_ = self; }
  HeapObject* Self() const { return self_; }

  bool TryGet(std::u16string_view name, Value& value) const override;
  void ListNames(std::vector<std::pair<std::u16string, Value>>& names) const override;
  std::shared_ptr<const PatternLiteralScope> PatternTypes() const override;
  const TypeScope* AsTypeScope() const override { return this; }

 private:
  const ITypeScope* parent_;
  std::vector<std::pair<std::u16string, Value>> own_;
  HeapObject* self_ = nullptr;
};

// The value a scope chain holds under a name; false without a scope.
inline bool IsHeld(const ITypeScope* scope, std::u16string_view name, Value& value) {
  return scope && scope->TryGet(name, value);
}

// The object of type T held under a name, or null.
template <class T>
T* Held(const ITypeScope* scope, std::u16string_view name) {
  Value value;
  if (!IsHeld(scope, name, value)) return nullptr;
  return dynamic_cast<T*>(value.Object());
}

}  // namespace Wendril::Core
