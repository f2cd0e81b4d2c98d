// A closure's captured values, held by the function until something needs them as a scope.
#include "Wendril.Core/Runtime/Interpreter/Functions.h"

#include <utility>

namespace Wendril::Core {

Scope* UserFunction::Snapshot() const {
  // Made by the one thread that reaches the function: handing it to another makes it first
  // (ListUnshared). The values move into it, so that the function holds them only through it.
  // Needed once its body is hot (its tree reads the scope, a callback or the interpreter runs
  // over it): its lambda's later closures are made over a snapshot straight away.
  if (Tree.load(std::memory_order_relaxed))
    Shape->WantsScope.store(true, std::memory_order_relaxed);
  ScopeRef made = Scope::Child(outer_.Get());
  for (std::uint8_t i = 0; i < captures_.Count(); ++i) {
    made->DeclareFresh(captures_.Name(i), std::move(captures_.Item(i)));
  }
  Scope* mine = made.Detach();
  snapshot_.store(mine, std::memory_order_release);
  return mine;
}

std::size_t UserFunction::ListCaptured(std::vector<HeapObject*>& out, std::size_t most) const {
  if (captures_.Count() + std::size_t{1} > most) return most + 1;
  HeapObject* held[kCaptures];
  out.insert(out.end(), held, held + ListCapturedObjects(held));
  if (outer_) out.push_back(outer_.Get());
  // The spare frames sit on the snapshot.
  if (Scope* made = snapshot_.load(std::memory_order_relaxed)) {
    for (std::uint8_t i = 0; i <= spare_count_; ++i) out.push_back(made);
  }
  return captures_.Count() + std::size_t{1};
}

void UserFunction::DropCaptured() {
  captures_.Clear();
  // Cut while no other thread runs: a plain read and store, no locked exchange.
  Scope* made = snapshot_.load(std::memory_order_relaxed);
  if (!made) return;
  snapshot_.store(nullptr, std::memory_order_relaxed);
  const ScopeRef snapshot = ScopeRef::Adopt(made);
}

void UserFunction::Captures::Clear() noexcept {
  const std::uint8_t count = count_;
  count_ = 0;
  for (std::uint8_t i = 0; i < count; ++i) {
    const Value dropped = std::move(Item(i));
    Item(i).~Value();
  }
}

}  // namespace Wendril::Core
