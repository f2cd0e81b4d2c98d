// The compiled forms a body becomes: expressions and statements over an
// `Env`, the scope the body runs in and the frame of numbered slots that
// holds a region's own variables. Each form is a small object with one
// virtual operation; the body compiler owns them all and they never change
// after compilation, so threads share them. An unset slot holds
// Value::Unset(): its variable has no value yet, and reads go to the scopes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/EnvScope.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Scope;
class ScriptTypes;
class UserFunction;

struct Env {
  EnvScope In;
  // The region's slots; null in a scope block.
  Value* Slots = nullptr;
  // Where a function body's return leaves its value; null for other
  // bodies, whose return value goes where the interpreter looks for it.
  Value* Result = nullptr;
  // The function whose body this is, when its caller holds it alive: a
  // call of the same function from here needs no reference of its own.
  const UserFunction* Self = nullptr;
  // The calling thread's call depth, when a compiled call already found it.
  std::int32_t* Depth = nullptr;
  // A method body run without a receiver scope: its `this` slot, and the types that bind the
  // record's fields into a snapshot the interpreter reads (null for every other body).
  const Value* This = nullptr;
  ScriptTypes* Types = nullptr;
};

// Where a method body compiled for its receiver (FastBlocks::GetMethod) keeps `this`, set on
// the env of each run; slot -1 for every other body.
struct ReceiverSlot {
  std::int32_t Slot = -1;
  ScriptTypes* Types = nullptr;
  [[gnu::always_inline]] void Enter(Env& env) const {
    if (Slot >= 0) [[unlikely]] {
      env.This = &env.Slots[Slot];
      env.Types = Types;
    }
  }
};

// A region's slots for one run: on the stack for small bodies.
class SlotFrame {
 public:
  // Most bodies declare a handful of names.
  static constexpr std::int32_t kInline = 8;

  explicit SlotFrame(std::int32_t count) : SlotFrame(count, {}) {}
  // A function's frame: the arguments are copied straight into the first
  // slots, the rest start unset.
  SlotFrame(std::int32_t count, std::span<const Value> first) : count_(count) {
    const auto size = static_cast<std::size_t>(count);
    const std::size_t given = std::min(first.size(), size);
    if (count <= kInline) {
      cells_ = reinterpret_cast<Value*>(inline_);
      for (std::size_t i = 0; i < given; ++i) new (&cells_[i]) Value(first[i]);
      for (std::size_t i = given; i < size; ++i) new (&cells_[i]) Value(Value::Unset());
    } else {
      heap_ = std::make_unique<Value[]>(size);
      cells_ = heap_.get();
      for (std::size_t i = 0; i < given; ++i) cells_[i] = first[i];
      for (std::size_t i = given; i < size; ++i) cells_[i] = Value::Unset();
    }
  }
  ~SlotFrame() {
    if (!heap_) {
      for (std::int32_t i = 0; i < count_; ++i) cells_[i].~Value();
    }
  }
  SlotFrame(const SlotFrame&) = delete;
  SlotFrame& operator=(const SlotFrame&) = delete;
  Value* Cells() { return cells_; }

 private:
  std::int32_t count_;
  Value* cells_ = nullptr;
  std::unique_ptr<Value[]> heap_;
  alignas(Value) unsigned char inline_[kInline * sizeof(Value)];
};

// Everything the compiler makes; owned by its `FastBlocks`.
class CompiledNode {
 public:
  virtual ~CompiledNode() = default;
};

// The steps an expression counts when it starts, as the interpreter counts
// one per node it evaluates: its own, and those of the operands it
// evaluates first with nothing between (its first operand, that one's first
// operand, ...). `Places` holds, for each, where a limit error raised at it
// is located (-1: by what encloses the expression). Empty when another node
// counts them, or when the node stands for no node of the plan.
struct StepCount {
  Interpreter* Owner = nullptr;
  Module* From = nullptr;
  std::int32_t N = 0;
  std::vector<std::int32_t> Places;
  // The count and the due test inline; what a due check needs is read only when one is due.
  void Add() const {
    if (!Owner->StepsClear(N)) [[unlikely]]
      Due();
  }
  [[gnu::cold, gnu::noinline]] void Due() const { Owner->Steps(N, Places.data(), From); }
};

class Expr : public CompiledNode {
 public:
  virtual Value Eval(Env& env) const = 0;
  // The operand this node evaluates right after its own step with nothing
  // between, so that both steps are counted in one; null when something
  // may happen first.
  virtual const Expr* First() const { return nullptr; }
  // Evaluates the node as a for loop's source: true with a range's numbers in `walk`, no range
  // made; false with the value in `value`.
  virtual bool Walk(Env& env, NumberRange::Walk& walk, Value& value) const {
    value = Eval(env);
    return false;
  }
  // As Eval, for a statement that ends with the value or stores it whole: a call whose callee's
  // body ended in an error completion gives `Completion::Error`, its error waiting, rather than
  // throwing it (where the node `Finishes`); anything else gives Normal.
  virtual Completion Finish(Env& env, Value& out) const {
    out = Eval(env);
    return Completion::Normal;
  }
  // Whether `Finish` may give a callee's error completion (a call's, or a node's over one) rather
  // than throw it: a statement whose value this is asks `Finish` then, so the error reaches a
  // try without the unwinder.
  bool Finishes() const { return finishes_; }
  // Counts the node's steps; a parent that takes a shortcut past the
  // node's evaluation calls it in its place.
  void Count() const {
    if (Steps.N) Steps.Add();
  }
  // Set once when the node is compiled (FastBlocks::Counted).
  StepCount Steps;

 protected:
  bool finishes_ = false;
};

// `$name = value` and `$name op= value`, whose value a caller may evaluate its own way:
// `Store` does the rest of the assignment (an update combines the value with the variable's;
// then slot, outer variable or declaration).
class ValueStore : public Expr {
 public:
  virtual void Store(Env& env, Value value) const = 0;
  // The local slot the store's first run in the code form takes when no slot and no scope
  // holds the name yet, or -1: a caller that knows as much stores there itself.
  std::int32_t FreshSlot() const noexcept { return fresh_; }
  // The value the node evaluates when it runs whole.
  const Expr* Stored() const noexcept { return stored_; }
  // An update counts its own step before its value, and places its value's errors at itself.
  bool Updates() const noexcept { return updates_; }

 protected:
  std::int32_t fresh_ = -1;
  const Expr* stored_ = nullptr;
  bool updates_ = false;
};

// One element of a body: given the previous statement's chain state, its
// own chain state and how the statements go on.
class Statement : public CompiledNode {
 public:
  virtual ElementResult Run(Env& env, ElementResult previous) const = 0;
};

// The slots visible at a place of a region, outermost level first, for the
// snapshot scope that interpreted code reads.
using SlotNames = std::vector<std::pair<NameId, std::int32_t>>;

}  // namespace Wendril::Core
