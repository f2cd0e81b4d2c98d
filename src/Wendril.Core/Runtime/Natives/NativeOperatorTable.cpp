/*
 * Flattens the binary operators of the registered native types into arrays indexed by operator and
 * operand kinds, so that finding a declaration takes no name comparison. The constructor runs
 * inside the first Get and takes the types the registry lists at that moment. Names become indexes
 * through OperatorIndex and SideKind, values through BasicKindOf, and these numberings must agree.
 */
#include "Wendril.Core/Runtime/Natives/NativeOperatorTable.h"

#include <iterator>

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// The operand kinds every value has, in the order of their names.
constexpr std::u16string_view kBasicNames[] = {u"null", u"number", u"string", u"bool",
                                               u"date", u"list",   u"map",    u"any"};
constexpr int kBasic = NativeOperatorTable::kBasicKinds;
// A name's place in kBasicNames is its kind number, so the list must have exactly as many names as
// there are basic kinds.
static_assert(std::size(kBasicNames) == kBasic);
static_assert(std::size(kNativeOperators) == NativeOperatorTable::kOperators);

}  // namespace

const NativeOperatorTable& NativeOperatorTable::Get() {
  static const NativeOperatorTable table;
  return table;
}

int NativeOperatorTable::OperatorIndex(std::u16string_view op) {
  for (int i = 0; i < kOperators; ++i) {
    if (kNativeOperators[i] == op) return i;
  }
  return -1;
}

int NativeOperatorTable::BasicKindOf(const Value& value) {
  const Value& v = Values::Unwrap(value);
  if (const int basic = NativeBasicKind(v.Kind()); basic >= 0) return basic;
  // An object of a type that isn't registered goes by its own name, which no side names.
  HeapObject* object = v.Object();
  if (object && object->AsWObject()) return -1;
  // 7 is the place of "any" in kBasicNames.
  return 7;
}

int NativeOperatorTable::SideKind(std::u16string_view side) const {
  for (int i = 0; i < kBasic; ++i) {
    if (kBasicNames[i] == side) return i;
  }
  const NativeType* type = NativeTypeRegistry::Get(side);
  // Type indexes count from 1 and follow the 8 basic kinds, so the type with index 1 gets kind 8.
  // KindOf uses the same sum.
  return type ? kBasic + type->Index() - 1 : -1;
}

NativeOperatorTable::NativeOperatorTable() {
  const std::vector<const NativeType*> types = NativeTypeRegistry::All();
  kinds_ = kBasic + types.size();
  exact_.assign(kOperators * kinds_ * kinds_, nullptr);
  orders_.assign(kinds_, nullptr);
  for (const NativeType* type : types) {
    const Ordering& ordering = type->GetOrdering();
    if (ordering.Kind == u"value") orders_[kBasic + type->Index() - 1] = ordering.Compare;
    for (const NativeBinaryOperator& b : type->Operators().Binaries()) {
      const int op = OperatorIndex(b.Operator);
      if (op < 0) continue;
      // Added before the sides are resolved, so a declaration with a side such as ip[], which has
      // no kind, can still be found through All.
      all_[op].push_back(&b);
      const int left = SideKind(b.Left), right = SideKind(b.Right);
      if (left < 0 || right < 0) continue;
      // Exact computes the same place. With 28 kinds, operator 1, left 2 and right 3 give (1 * 28
      // + 2) * 28 + 3 = 843.
      auto& slot = exact_[(static_cast<std::size_t>(op) * kinds_ + left) * kinds_ + right];
      // When two types declare the same pair, the one earlier in the registry keeps the slot.
      if (!slot) slot = &b;
    }
  }
  binary_runs_.reserve(exact_.size());
  for (const NativeBinaryOperator* b : exact_) binary_runs_.push_back(b ? b->Run : nullptr);
  // These are raw pointers into the vectors, so they are taken last, once nothing more is added.
  runs_ = {binary_runs_.data(), orders_.data(), kinds_};
}

}  // namespace Wendril::Core
