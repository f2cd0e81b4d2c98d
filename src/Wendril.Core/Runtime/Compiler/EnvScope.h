// The scope a compiled body reads names through (`Env::In`). A closure's tree entered while the
// function still holds its captured values (`UserFunction::HoldsCaptures`) reads them there by
// name and every other name over the scope the closure was made in; anything that wants the
// scope itself makes the closure's snapshot first, so it sees what the captured values would.
#pragma once

#include <atomic>
#include <cstdint>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"

namespace Wendril::Core {

class EnvScope {
 public:
  EnvScope() noexcept = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a scope is what an env runs over.
  EnvScope(Scope* scope) noexcept : scope_(scope) {}
  EnvScope& operator=(Scope* scope) noexcept {
    scope_ = scope;
    closure_ = nullptr;
    return *this;
  }

  // The body of `user`, entered now: over its captured values when it holds them.
  [[gnu::always_inline]] void Enter(const UserFunction& user) noexcept {
    if (user.HoldsCaptures()) [[unlikely]] {
      scope_ = user.Outer();
      closure_ = &user;
      return;
    }
    scope_ = user.Defining();
  }

  // The scope itself, a closure's snapshot made when it has none.
  [[gnu::always_inline]] Scope* Get() const {
    if (closure_) [[unlikely]]
      return Made();
    return scope_;
  }
  // NOLINTNEXTLINE(google-explicit-constructor)
  operator Scope*() const { return Get(); }
  Scope* operator->() const { return Get(); }
  Scope& operator*() const { return *Get(); }

  // The closure whose captured values the body reads where it holds them, or null once its
  // snapshot exists (or the body is no closure's); `Below` is then the scope under them.
  [[gnu::always_inline]] const UserFunction* Holder() const noexcept {
    return closure_ && Holding() ? closure_ : nullptr;
  }
  Scope* Below() const noexcept { return scope_; }

  // Scope::PeekHinted, a captured value read where the closure holds it.
  [[gnu::always_inline]] const Value* PeekHinted(NameId name,
                                                 const std::atomic<std::uint32_t>& hint) const {
    if (closure_) [[unlikely]] {
      // A captured value is read in place; the rest out of line.
      if (Holding()) [[likely]] {
        if (const Value* value = closure_->Captured(name)) return value;
      }
      return Held(name, hint);
    }
    return scope_->PeekHinted(name, hint);
  }
  // Scope::TryGetHinted, likewise.
  [[gnu::always_inline]] bool TryGetHinted(NameId name, std::atomic<std::uint32_t>& hint,
                                           Value& value) const {
    if (closure_) [[unlikely]]
      return HeldGet(name, hint, value);
    return scope_->TryGetHinted(name, hint, value);
  }
  // Scope::HeldNowhere; false over a closure's captured values, which a lookup reads.
  [[gnu::always_inline]] bool HeldNowhere(NameId name) const noexcept {
    return !closure_ && scope_->HeldNowhere(name);
  }
  // Scope::SlotHinted, likewise: a captured value is a plain variable's.
  [[gnu::always_inline]] Value* SlotHinted(NameId name, std::atomic<std::uint32_t>& hint,
                                           bool& plain) const {
    if (closure_) [[unlikely]] {
      if (Holding()) [[likely]] {
        if (Value* value = closure_->Captured(name)) {
          plain = true;
          return value;
        }
      }
      return HeldSlot(name, hint, plain);
    }
    return scope_->SlotHinted(name, hint, plain);
  }

 private:
  // The closure's own once its snapshot exists (made here or by anything else that asked).
  [[gnu::noinline]] Scope* Made() const {
    scope_ = closure_->Defining();
    closure_ = nullptr;
    return scope_;
  }
  // While the closure holds its values: the value captured, or none captured of that name (the
  // pointers' callers above look for a captured one in place first).
  [[gnu::always_inline]] bool Holding() const noexcept { return !closure_->Snapshotted(); }
  [[gnu::noinline]] const Value* Held(NameId name, const std::atomic<std::uint32_t>& hint) const {
    if (!Holding()) return Made()->PeekHinted(name, hint);
    if (const Value* value = closure_->Captured(name)) return value;
    return scope_->PeekHinted(name, hint);
  }
  bool HeldGet(NameId name, std::atomic<std::uint32_t>& hint, Value& value) const {
    if (!Holding()) return Made()->TryGetHinted(name, hint, value);
    if (const Value* held = closure_->Captured(name)) {
      value = *held;
      return true;
    }
    return scope_->TryGetHinted(name, hint, value);
  }
  [[gnu::noinline]] Value* HeldSlot(NameId name, std::atomic<std::uint32_t>& hint,
                                    bool& plain) const {
    if (!Holding()) return Made()->SlotHinted(name, hint, plain);
    if (Value* value = closure_->Captured(name)) {
      plain = true;
      return value;
    }
    return scope_->SlotHinted(name, hint, plain);
  }

  mutable Scope* scope_ = nullptr;
  mutable const UserFunction* closure_ = nullptr;
};

}  // namespace Wendril::Core
