// The binary operators of every registered native type, found by index: for each operator, the
// declaration for each pair of operand kinds, and every declaration in registry order for the
// operands that must be converted first. Built once, on the first operator, and read-only then.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class NativeOperatorTable {
 public:
  // The operators a native type may declare as binary (kNativeOperators).
  static constexpr int kOperators = 9;
  // How many basic kinds come before the native types' own.
  static constexpr int kBasicKinds = kNativeBasicKinds;

  static const NativeOperatorTable& Get();
  // The operator's place in the list above, or -1.
  static int OperatorIndex(std::u16string_view op);
  // The kind an operand's side is matched by: the basic kinds (null, number, string, bool, date,
  // list, map, any), then each native type by its place in the registry; -1 for a value of a
  // type no side can name. `native` is the operand's native type, or null.
  [[gnu::always_inline]] static int KindOf(const Value& value, const NativeType* native);

  // The declaration for exactly these kinds, or null.
  const NativeBinaryOperator* Exact(int op, int left, int right) const {
    if (left < 0 || right < 0) return nullptr;
    return exact_[(static_cast<std::size_t>(op) * kinds_ + left) * kinds_ + right];
  }
  // The declarations' functions and the types' own orders, for `NativeHooks::RunTable`.
  const NativeRunTable& Runs() const { return runs_; }
  // Every declaration of the operator, in registry order and then declaration order.
  const std::vector<const NativeBinaryOperator*>& All(int op) const { return all_[op]; }

 private:
  NativeOperatorTable();
  static int BasicKindOf(const Value& value);
  // The kind a declared side names, or -1 (a list type such as ip[] is matched by conversion).
  int SideKind(std::u16string_view side) const;

  std::size_t kinds_ = 0;
  std::vector<const NativeBinaryOperator*> exact_;
  std::vector<NativeBinaryRun> binary_runs_;
  std::vector<NativeOrderRun> orders_;
  NativeRunTable runs_;
  std::vector<const NativeBinaryOperator*> all_[kOperators];
};

inline int NativeOperatorTable::KindOf(const Value& value, const NativeType* native) {
  return native ? kBasicKinds + native->Index() - 1 : BasicKindOf(value);
}

}  // namespace Wendril::Core
