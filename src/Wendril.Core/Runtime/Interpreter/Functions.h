// The function values the interpreter makes: user functions declared with
// fn, lambdas written in expressions, and built-in commands taken as values.
// All are ICallable heap objects of the Function kind.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/ICallable.h"

namespace Wendril::Core {

class Module;
class TreeMethod;
class UserFunction;

class FunctionValue : public HeapObject, public ICallable {
 public:
  FunctionValue() noexcept : HeapObject(ValueKind::Function) {}
  ICallable* AsCallable() noexcept override { return this; }
  std::u16string_view ClassName() const override { return u"fn"; }
  virtual UserFunction* AsUser() noexcept { return nullptr; }
  // AsUser without a virtual call, for the compiled call paths.
  UserFunction* User() const noexcept { return user_; }

 protected:
  explicit FunctionValue(UserFunction* user) noexcept
      : HeapObject(ValueKind::Function), user_(user) {}

 private:
  UserFunction* const user_ = nullptr;
};

class UserFunction final : public FunctionValue {
 public:
  // The name is copied straight, without a text made first.
  UserFunction(std::u16string_view name, std::shared_ptr<const FunctionShape> shape, Scope& scope,
               Module* module, bool is_lambda)
      : FunctionValue(this),
        name_(name),
        Shape(std::move(shape)),
        outer_(&scope),
        Where(module),
        IsLambda(is_lambda),
        Tree(Shape->Tree.load(std::memory_order_acquire)) {}
  // A literal name (a lambda's): its length is the literal's, known where it is made.
  template <std::size_t N>
  UserFunction(const char16_t (&name)[N], std::shared_ptr<const FunctionShape> shape, Scope& scope,
               Module* module, bool is_lambda)
      : UserFunction(std::u16string_view(name, N - 1), std::move(shape), scope, module, is_lambda) {
  }
  // A lambda made where its expression runs: it borrows its plan's shape instead of sharing it,
  // since the module keeps its plans for as long as it lives and a call reads them through the
  // module anyway. Sharing would cost a count taken and given back per closure, locked as soon
  // as a thread exists.
  UserFunction(const FunctionShape& shape, Scope& scope, Module* module)
      : UserFunction(u"fn", std::shared_ptr<const FunctionShape>(Unowned(), &shape), scope, module,
                     true) {}
  ~UserFunction() override {
    for (std::uint8_t i = 0; i < spare_count_; ++i) ScopeRef::Adopt(spares_[i]);
    if (captures_.Count() != 0) [[unlikely]]
      ScopeRef::Adopt(snapshot_.load(std::memory_order_relaxed));
  }
  UserFunction(const UserFunction&) = delete;
  UserFunction& operator=(const UserFunction&) = delete;

  std::u16string Name() const override { return name_; }
  Value Call(CallContext& context) override;
  UserFunction* AsUser() noexcept override { return this; }
  std::u16string OwnText() const override { return IsLambda ? u"fn" : u"@" + name_ + u"()"; }
  // A function handed to another thread reaches every variable of its defining scopes (a
  // closure's snapshot is made first: from then on its captured values are read there).
  void ListUnshared(std::vector<HeapObject*>& out) const override {
    Scope* defining = Defining();
    if (!defining->IsShared()) out.push_back(defining);
  }
  // The scope it was made in, for the cycle collector; cutting the scope cuts the cycle. Each
  // spare frame holds it once more, and only this function holds them.
  std::size_t ListHeld(std::vector<HeapObject*>& out, std::size_t most) const override {
    if (captures_.Count() != 0) [[unlikely]]
      return ListCaptured(out, most);
    if (!outer_) return 1;
    for (std::uint8_t i = 0; i <= spare_count_; ++i) out.push_back(outer_.Get());
    return 1;
  }
  // A closure lets go of its captured values and its snapshot.
  void DropHeld() override {
    if (captures_.Count() != 0) [[unlikely]]
      DropCaptured();
  }

  // The scope its body runs over: the one it was made in, or for a closure that holds its
  // captured values (`Captures`), the snapshot of them over that scope, made the first time
  // anything asks (any thread may; one snapshot wins).
  [[gnu::always_inline]] Scope* Defining() const {
    if (captures_.Count() == 0) [[likely]]
      return outer_.Get();
    if (Scope* made = snapshot_.load(std::memory_order_acquire)) return made;
    return Snapshot();
  }
  // The values a closure made in a compiled body captured, held by the function itself until
  // its snapshot is made: a body that reads them by name (`EnvScope`) needs no scope. Only the
  // places in use hold a value, so a function without captures makes and frees none.
  static constexpr std::uint8_t kCaptures = 4;
  class Captures {
   public:
    Captures() noexcept {}
    ~Captures() {
      if (count_ != 0) Clear();
    }
    Captures(const Captures&) = delete;
    Captures& operator=(const Captures&) = delete;

    std::uint8_t Count() const noexcept { return count_; }
    NameId Name(std::uint8_t i) const noexcept { return names_[i]; }
    Value& Item(std::uint8_t i) noexcept {
      return *std::launder(reinterpret_cast<Value*>(items_) + i);
    }
    [[gnu::always_inline]] Value* Find(NameId name) noexcept {
      for (std::uint8_t i = 0; i < count_; ++i) {
        if (names_[i] == name) return &Item(i);
      }
      return nullptr;
    }
    // The value of a name; an inner level's slot of a name already held takes its place.
    void Set(NameId name, const Value& value) {
      if (Value* own = Find(name)) {
        *own = value;
        return;
      }
      names_[count_] = name;
      new (items_ + count_ * sizeof(Value)) Value(value);
      ++count_;
    }
    // Lets them all go, each moved out first: letting one go may reach their holder again.
    void Clear() noexcept;

    // Whether one may hold others (`MayHoldValues`), so that the closure may be in a cycle.
    bool Holding = false;

   private:
    NameId names_[kCaptures];
    alignas(Value) unsigned char items_[kCaptures * sizeof(Value)];
    std::uint8_t count_ = 0;
  };
  // Filled by the closure's maker before anything else sees the function.
  Captures& Filling() noexcept { return captures_; }
  // The scope a closure was made in, below its snapshot.
  Scope* Outer() const noexcept { return outer_.Get(); }
  // Whether a body entered now reads the captured values on the function: it holds them, no
  // snapshot was made, and no other thread reaches it.
  [[gnu::always_inline]] bool HoldsCaptures() const noexcept {
    return captures_.Count() != 0 && !snapshot_.load(std::memory_order_acquire) && !IsShared() &&
           !outer_->Threaded();
  }
  // Whether its snapshot was made. A body entered while it held its captured values reads them
  // there until then: handing it to another thread makes the snapshot first, and no other
  // thread reaches it before that.
  [[gnu::always_inline]] bool Snapshotted() const noexcept {
    return snapshot_.load(std::memory_order_acquire) != nullptr;
  }
  // The captured values that may hold others (at most kCaptures) into `out`, and how many: what
  // the collector's quick try at a closure walks (CollectPair), its scopes aside.
  std::size_t ListCapturedObjects(HeapObject** out) const noexcept {
    std::size_t listed = 0;
    for (std::uint8_t i = 0; i < captures_.Count(); ++i) {
      const Value& item = captures_.Item(i);
      if (MayHoldValues(item.Kind())) out[listed++] = item.Object();
    }
    return listed;
  }
  // How many values it holds, and a copy of them into a closure made in its body, which an
  // inner level's own values then take the place of.
  std::uint8_t CapturedCount() const noexcept { return captures_.Count(); }
  void CopyCaptured(Captures& out) const {
    for (std::uint8_t i = 0; i < captures_.Count(); ++i) {
      const Value& value = captures_.Item(i);
      out.Holding |= MayHoldValues(value.Kind());
      out.Set(captures_.Name(i), value);
    }
  }
  // The captured value of a name while HoldsCaptures, or null.
  [[gnu::always_inline]] Value* Captured(NameId name) const noexcept {
    return captures_.Find(name);
  }

  // A new frame for a plain call: one its last calls left, or a new child of `Defining`.
  // `threaded` is the interpreter's spawned-thread flag, read by the caller.
  [[gnu::always_inline]] ScopeRef TakeFrame(bool threaded) {
    if (spare_count_ != 0 && !threaded) return ScopeRef::Adopt(spares_[--spare_count_]);
    return Scope::Child(Defining());
  }
  // The frame of a plain call that returned, kept emptied for the next call when nothing
  // else holds it (no closure, no thread).
  [[gnu::always_inline]] void GiveFrame(ScopeRef& frame) {
    if (spare_count_ < kSpares && frame->Recycle()) spares_[spare_count_++] = frame.Detach();
  }
  // How many holds of `Defining` the spare frames make.
  std::uint8_t SpareCount() const noexcept { return spare_count_; }

  std::u16string name_;
  const std::shared_ptr<const FunctionShape> Shape;

 private:
  const ScopeRef outer_;

 public:
  Module* const Where;
  const bool IsLambda;
  // The fn element that declared it, or null for a lambda.
  const ElementPlan* Declared = nullptr;
  // The compiled tree its plain calls enter straight, once the body proved
  // hot and every fact about this function that allows it was checked (so a
  // call only checks what can change between calls); `NoTree()` when it
  // never will. Kept on the function, not at the call site, so a new
  // function at the address of a freed one starts without it.
  mutable std::atomic<const TreeMethod*> Tree{nullptr};
  static const TreeMethod* NoTree() noexcept {
    static constexpr char kNever = 0;
    return reinterpret_cast<const TreeMethod*>(&kNever);
  }

  // A lambda is made each time its expression runs: freed functions wait in a small
  // per-thread list for the next one instead of going back to the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

 private:
  // Frames its plain calls left, emptied, each holding only `Defining` as its enclosing scope:
  // a call takes one instead of making a scope. Enough for a recursion's calls to find one most of
  // the time; taken and given back only before the interpreter spawns a thread. Only the first
  // `spare_count_` are set, each holding its frame once: a lambda made and dropped on every turn
  // sets and frees none of the others.
  static constexpr std::uint8_t kSpares = 16;
  static std::shared_ptr<const void> Unowned() noexcept { return nullptr; }
  Scope* Snapshot() const;
  void DropCaptured();
  std::size_t ListCaptured(std::vector<HeapObject*>& out, std::size_t most) const;

  Scope* spares_[kSpares];
  std::uint8_t spare_count_ = 0;
  mutable Captures captures_;
  // The snapshot, counted once, when made.
  mutable std::atomic<Scope*> snapshot_{nullptr};
};

class NativeFunction final : public FunctionValue {
 public:
  explicit NativeFunction(const CommandDefinition& command) : Command(command) {}
  std::u16string Name() const override { return Command.Name; }
  Value Call(CallContext& context) override;
  std::u16string OwnText() const override { return u"@" + Command.Name + u"()"; }

  const CommandDefinition& Command;
};

}  // namespace Wendril::Core
