// The two words of mask symbols that are values: `any`, a cell that may hold anything and is
// not part of the shape, and `same`, cells that must all hold one value (optionally narrowed,
// `same(/[a-z]/)`). Made by the interpreter for the bare words; read by the shape search.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class AnySymbol final : public HeapObject, public IWObject {
 public:
  AnySymbol() noexcept : HeapObject(ValueKind::Object) {}
  // The one shared value.
  static Value Get();
  static bool Is(const Value& value);

  std::u16string TypeName() const override { return u"any"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return u"any"; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return u"any"; }
  bool OwnEquals(const HeapObject& other) const override {
    return other.ClassName() == ClassName();
  }
  std::u16string_view ClassName() const override { return u"any_symbol"; }
};

class SameSymbol final : public HeapObject, public IWObject {
 public:
  explicit SameSymbol(Value narrowing) noexcept
      : HeapObject(ValueKind::Object), narrowing_(std::move(narrowing)) {}
  // The plain `same`, shared.
  static Value Plain();
  // `same(x)`: one positional argument that is neither any nor same; else the Argument error.
  static Value Narrowed(std::span<const Value> positional, bool has_named);
  // The same-symbol a value is, or null.
  static const SameSymbol* Of(const Value& value);

  // Unset for the plain `same`.
  const Value& Narrowing() const noexcept { return narrowing_; }

  std::u16string TypeName() const override { return u"same"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override;
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  bool OwnEquals(const HeapObject& other) const override;
  std::u16string_view ClassName() const override { return u"same_symbol"; }
  void ListUnshared(std::vector<HeapObject*>& out) const override;

 private:
  const Value narrowing_;
};

}  // namespace Wendril::Core
