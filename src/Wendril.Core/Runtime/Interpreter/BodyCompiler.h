// The interpreter's side of the body compiler: the compile modes, the blocks
// a module's statement lists and function bodies are compiled into, and the
// hook through which the compiler library is installed at start-up. Without
// an installed compiler every body is interpreted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;
class UserFunction;
struct StatementList;
struct FunctionShape;

// How bodies are compiled: Full adds, on top of regions, a tree of typed
// closures for each body that proved hot; Regions keeps a body's own
// variables in numbered slots; Scopes compiles statements over the named
// scopes; Off interprets everything.
enum class Compilation : std::uint8_t { Full = 0, Regions = 1, Scopes = 2, Off = 3 };

// A compiled statement list. Immutable once made, so threads share it.
class CompiledBlock {
 public:
  virtual ~CompiledBlock() = default;
  // Runs the statements in the scope; how they ended.
  virtual Completion Run(Scope& scope) const = 0;
  // Runs a function body whose parameters are all plain, with exactly as
  // many arguments as parameters; a return leaves its value in `result`.
  virtual Completion RunCall(Scope& defining, std::span<const Value> arguments,
                             Value& result) const = 0;
  // As RunCall, in a frame of `available` slots that the caller keeps from
  // one call to the next (a list method's callback), the arguments already
  // in the first `parameters` of them; a body that needs more slots makes
  // its own frame. The body unsets the rest of the slots it uses first.
  virtual Completion RunKept(Scope& defining, Value* slots, std::int32_t available,
                             std::int32_t parameters, Value& result) const {
    (void)available;
    return RunCall(defining, std::span<const Value>(slots, static_cast<std::size_t>(parameters)),
                   result);
  }
};

// A lambda's expression body compiled over a frame of slots that its caller
// keeps from one call to the next (a list method's callback): the
// parameters are the first slots; the caller unsets the others before
// each call.
class CompiledExpression : public CompiledBlock {
 public:
  explicit CompiledExpression(std::int32_t slots) : slots_(slots) {}
  std::int32_t Slots() const { return slots_; }
  // The value into `result`.
  virtual void Into(Scope& defining, Value* slots, Value& result) const = 0;
  // Its truth, as a condition takes it.
  virtual bool Test(Scope& defining, Value* slots) const = 0;
  // The same for a call of `user`, whose body this is, while it holds its captured values
  // (`UserFunction::HoldsCaptures`): read there where the body can (a tree), without making
  // its snapshot.
  virtual void IntoHeld(const UserFunction& user, Value* slots, Value& result) const = 0;
  virtual bool TestHeld(const UserFunction& user, Value* slots) const = 0;
  // The outer variables a body of arithmetic may read on doubles.
  static constexpr std::size_t kOuters = 4;
  // Whether the body is arithmetic over its parameters and outer variables that hold numbers
  // now, so that `Number` can take it while nothing else runs: their values into `outers`.
  virtual bool OnNumbers(const UserFunction& user, double* outers) const {
    (void)user;
    (void)outers;
    return false;
  }
  // The value of such a body on plain numbers (the parameters' values, the outer variables'
  // as `OnNumbers` gave them): true with it (a number, or a test's truth value) in `out` and
  // its steps counted; false, nothing
  // counted, where it can't be had on doubles, so the caller runs `Into`.
  virtual bool Number(Interpreter& owner, double* arguments, const double* outers,
                      Value& out) const {
    (void)owner;
    (void)arguments;
    (void)outers;
    (void)out;
    return false;
  }

 private:
  std::int32_t slots_;
};

// The body compiler of one module, made on first need and kept on it.
class BodyCompiler {
 public:
  virtual ~BodyCompiler() = default;
  // The compiled block of a statement list, or null to interpret it.
  virtual const CompiledBlock* Get(const StatementList& body, bool regions) = 0;
  // The compiled body of a user function for plain calls, or null.
  virtual const CompiledBlock* GetFunction(const FunctionShape& shape) = 0;
  // The compiled body of a lambda written as one expression (fn(x) => ...)
  // for plain calls: its value is the call's result. Null to interpret it.
  virtual const CompiledBlock* GetExpression(const FunctionShape& shape) = 0;
  // The compiled top level of a script, run after the interpreter ran its
  // leading imports and hoisted its functions and types (which the block
  // passes over); null to interpret it.
  virtual const CompiledBlock* GetScript(const StatementList& body) = 0;
  // The body of a record type's method compiled for records whose type's fields are `fields`
  // (interned names, in the type's plan order), `method` being its own name: a call passes the
  // arguments and then `this`, over a scope that holds `this` alone. Null where the body needs
  // the receiver scope the general call makes.
  virtual const CompiledBlock* GetMethod(const FunctionShape& shape,
                                         std::span<const std::uint32_t> fields,
                                         std::uint32_t method) {
    (void)shape;
    (void)fields;
    (void)method;
    return nullptr;
  }
};

using BodyCompilerFactory = std::unique_ptr<BodyCompiler> (*)(Interpreter& interpreter,
                                                              Module& module);

// Where a list or a function keeps what the compiler made of it. Only lists
// that belong to a plan get one: a copy starts empty and is never compiled,
// so that a list put together for one run cannot fill the cache.
class CompiledSlot {
 public:
  CompiledSlot() = default;
  CompiledSlot(CompiledSlot&& other) noexcept : owned_(other.owned_) {}
  CompiledSlot& operator=(CompiledSlot&& other) noexcept {
    owned_ = other.owned_;
    return *this;
  }
  CompiledSlot(const CompiledSlot&) {}
  // Copies start empty: compiled entries belong to the plan they were made for.
  CompiledSlot& operator=(const CompiledSlot&) {  // NOLINT(bugprone-unhandled-self-assignment)
    return *this;
  }

  bool Owned() const noexcept { return owned_; }
  void SetOwned() noexcept { owned_ = true; }
  // Four entries: a region block, a scope block, a function block (a
  // lambda's expression body for an expression), a script's top level; each
  // is published once and never replaced.
  mutable std::atomic<const void*> Entries[4] = {nullptr, nullptr, nullptr, nullptr};

 private:
  bool owned_ = false;
};

namespace BodyCompilers {
// The entry of a list or function the compiler left to the interpreter.
const CompiledBlock* NotCompiled();
// The published function block of a shape, or null when there is none yet
// or the body is interpreted.
inline const CompiledBlock* FunctionBlock(const CompiledSlot& slot) {
  const void* entry = slot.Entries[2].load(std::memory_order_acquire);
  return entry == NotCompiled() ? nullptr : static_cast<const CompiledBlock*>(entry);
}
// The published scope block of a list, or null when there is none yet or the list is
// interpreted: what the compiler's `Get` answers for a list in the scopes mode.
inline const CompiledBlock* ScopeBlock(const CompiledSlot& slot) {
  const void* entry = slot.Entries[1].load(std::memory_order_acquire);
  return entry == NotCompiled() ? nullptr : static_cast<const CompiledBlock*>(entry);
}
// True when the shape's body is known to be interpreted: no function block, ever.
inline bool FunctionInterpreted(const CompiledSlot& slot) {
  return slot.Entries[2].load(std::memory_order_acquire) == NotCompiled();
}
// Records that the compiler, asked for a shape's function block, made none (its mode makes
// none, or the body can't be compiled), so that calls ask no more; a block published
// meanwhile stands.
inline void MarkFunctionInterpreted(const CompiledSlot& slot) {
  const void* none = nullptr;
  slot.Entries[2].compare_exchange_strong(none, NotCompiled(), std::memory_order_acq_rel);
}
// Installed once at start-up, before any interpreter runs.
void Install(BodyCompilerFactory factory);
BodyCompilerFactory Installed();
// Whether this build has the tree tier (it needs no code generator, so
// every build does).
bool TreesAvailable();
// The default mode, read from the environment once per process: Off when
// WENDRIL_INTERPRET is "1", else Scopes when WENDRIL_NO_REGIONS is "1", else
// Regions when WENDRIL_NO_TREES is "1" or there is no tree tier, else Full.
// Only the exact value "1" counts.
Compilation DefaultMode();
// WENDRIL_NO_LOOPS is "1": hot bodies get no fast number loops.
bool NoLoops();
// The mode for interpreters that serve web requests and render pages:
// they keep to the region tier, so Full becomes Regions.
inline Compilation ForServing(Compilation mode) {
  return mode == Compilation::Full ? Compilation::Regions : mode;
}
}  // namespace BodyCompilers

}  // namespace Wendril::Core
