// A closure's captured values, held by the function until something needs them as a scope.
#include "Wendril.Core/Runtime/Interpreter/Functions.h"

#include <utility>

namespace Wendril::Core {

Scope* UserFunction::Snapshot() const {
  ScopeRef made = Scope::Child(outer_.Get());
  for (std::uint8_t i = 0; i < captures_.Count; ++i) {
    made->DeclareFresh(captures_.Items[i].Name, captures_.Items[i].Item);
  }
  Scope* expected = nullptr;
  Scope* mine = made.Detach();
  if (snapshot_.compare_exchange_strong(expected, mine, std::memory_order_acq_rel)) return mine;
  // Another thread's came first.
  ScopeRef::Adopt(mine);
  return expected;
}

std::size_t UserFunction::ListCaptured(std::vector<HeapObject*>& out, std::size_t most) const {
  if (captures_.Count + std::size_t{1} > most) return most + 1;
  for (std::uint8_t i = 0; i < captures_.Count; ++i) {
    const Value& item = captures_.Items[i].Item;
    if (MayHoldValues(item.Kind())) out.push_back(item.Object());
  }
  if (outer_) out.push_back(outer_.Get());
  // The spare frames sit on the snapshot.
  if (Scope* made = snapshot_.load(std::memory_order_relaxed)) {
    for (std::uint8_t i = 0; i <= spare_count_; ++i) out.push_back(made);
  }
  return captures_.Count + std::size_t{1};
}

void UserFunction::DropHeld() {
  if (captures_.Count == 0) return;
  // Moved out first: letting one go may reach this function again.
  const std::uint8_t count = captures_.Count;
  captures_.Count = 0;
  for (std::uint8_t i = 0; i < count; ++i) const Value dropped = std::move(captures_.Items[i].Item);
  const ScopeRef snapshot = ScopeRef::Adopt(snapshot_.exchange(nullptr));
}

}  // namespace Wendril::Core
