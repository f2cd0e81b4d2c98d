// The process-wide registry of native types: made once, read-only afterwards.
// It fills the metadata table of native types (moving its version on, so
// caches keyed by it refresh), installs the values layer's hooks, and
// dispatches operators, comparisons and falsiness on native values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class NativeTypeRegistry {
 public:
  // Installs the hooks through which values, conversions and the metadata table reach the
  // native types; the types themselves register on the first question (`Start`).
  static void Install();
  // Registers the built-in types (after `Install`); later calls do nothing. Every reader of
  // the registry calls it first.
  static void Start();

  static const NativeType* Get(std::optional<std::u16string_view> name);
  static std::vector<const NativeType*> All();
  // The first operator two of `types` both give a meaning to (the same operator on the same
  // operands), as the fault's message, else none. Building each type's operators checks its
  // own declarations. The built-in types are held to it by a unit test, not at every start.
  static std::optional<std::u16string> OperatorClash(const std::vector<const NativeType*>& types);
  // The registered type of a native value, or null. A value met before carries its type's
  // number (`HeapObject::NativeTag`), so the common case is two loads.
  [[gnu::always_inline]] static const NativeType* Of(const Value& value) {
    const ValueKind kind = value.Kind();
    if (kind == ValueKind::Object || kind == ValueKind::Uuid || kind == ValueKind::Regex) {
      if (const std::uint8_t tag = value.Object()->NativeTag()) return numbered_[tag & kNumber];
    }
    return OfSlow(value);
  }
  // The name operator matching uses: "null", "number", "string", "bool",
  // "date", "list", "map", an object's own type name, else "any".
  static std::u16string TypeOf(const Value& value);
  // The value as `type_name`, or unset.
  static Value As(const Value& value, std::u16string_view type_name);
  // The same for a registered type.
  static Value As(const Value& value, const NativeType& type);
  // Either operand a native value.
  static bool Involves(const Value& left, const Value& right);

  static bool TryBinary(std::u16string_view op, const Value& left, const Value& right,
                        Value& result);
  // The same for the operator at `op` in kNativeOperators.
  static bool TryBinaryAt(int op, const Value& left, const Value& right, Value& result);
  // Asked after TryBinary found nothing: the Type error's message, or none.
  static std::optional<std::u16string> BinaryProblem(std::u16string_view op, const Value& left,
                                                     const Value& right);
  static bool TryNegate(const Value& value, Value& result);
  // `op` is "lt", "le", "gt", "ge" or the symbol itself.
  static bool TryCompare(const Value& left, const Value& right, std::u16string_view op,
                         int& result);
  static bool TryEquals(const Value& left, const Value& right, bool& equal);
  static bool TryFalsy(const Value& value, bool& falsy);
  // What <for> walks for a native value; a Type error for a type without a walk.
  static bool TryItems(const Value& value, std::vector<Value>& items);
  // `from..to` (or `..=` when `inclusive`), stepped by `step` when given: a
  // new list, or not handled when no native type is involved.
  static bool TryRange(const Value& from, const Value& to, const Value* step, bool inclusive,
                       Value& result);
  // Most values a range may hold.
  static constexpr std::size_t kRangeLimit = 10'000'000;

  // "Duration values".
  static std::u16string Plural(const NativeType& type);
  static std::u16string Symbol(std::u16string_view op);

  // Gives a type its place in the registry's order as it registers (the registry's own).
  static void Number(NativeType& type, std::size_t index);

 private:
  // A native tag's bits that number the type; the high bit marks a value that is not a
  // native text.
  static constexpr std::uint8_t kNumber = 0x7F;
  static const NativeType* OfSlow(const Value& value);
  // The registered types by number, filled as they register.
  static inline const NativeType* numbered_[kNumber + 1] = {};
};

}  // namespace Wendril::Core
