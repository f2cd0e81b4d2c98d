// The tree tier: a body the region tier accepted is, once it proved hot,
// built again as one tree of typed closures over the same frame of slots.
// Numbers travel between its nodes as plain doubles, tests as plain truth
// values, and a `Value` is made only where one leaves the tree (a store, a
// call into the interpreter, a return). Every typed path checks what it
// assumes (a slot holds a number, a sum stays exact) and takes the
// interpreter's own operation in place when the check fails, so a tree
// gives the values, errors, locations and step counts of the region chain.
//
// A `TieredBlock` stands where the region block would: it counts the runs
// of its body and builds the tree on the 64th (on the first when the body
// holds a loop). A failed build leaves the body on its region chain for
// good.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"
#include "Wendril.Core/Runtime/Compiler/RegionPlan.h"
#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class FastBlocks;
struct ElementPlan;
struct ExprPlan;
struct AttributePlan;
struct FunctionShape;
struct StatementList;
class NumberBody;

// An expression of the tree. It is also a region expression, so every
// region statement can hold one.
class TreeExpr : public Expr {
 public:
  // The result as a plain number: true with it in `number`; false with the
  // value in `value` when it is not one.
  virtual bool Num(Env& env, double& number, Value& value) const {
    value = Eval(env);
    if (value.IsNumber()) {
      number = value.AsNumber();
      return true;
    }
    return false;
  }
  // The result stored into `out` (a return's value, a call's result), so
  // that a node that makes a number or a call's result writes it in place.
  virtual void Into(Env& env, Value& out) const { out = Eval(env); }
  // As Into, for a statement that ends with the value (a return): a call whose callee's tree
  // ended in an error completion gives `Completion::Error`, its error waiting, rather than
  // throwing it; anything else gives Normal.
  Completion Finish(Env& env, Value& out) const override {
    Into(env, out);
    return Completion::Normal;
  }
  // The result's truth, as the if and while handlers take it.
  virtual bool Test(Env& env) const {
    Value value = Eval(env);
    return value.IsBool() ? value.AsBool() : Values::Truthy(value);
  }
  // As Test, for a test that Finishes: false when it ended in an error completion, the error
  // waiting; else true, with the truth in `truth`.
  virtual bool Decide(Env& env, bool& truth) const;
  // As Num, for a node over this one that takes its own error as a completion (Decide): false
  // with `value` unset when this node ended in an error completion, the error waiting.
  virtual bool NumFinish(Env& env, double& number, Value& value) const {
    if (Finish(env, value) == Completion::Error) [[unlikely]] {
      value = Value::Unset();
      return false;
    }
    if (!value.IsNumber()) return false;
    number = value.AsNumber();
    return true;
  }
  // The result in place, for a reader that looks at it before anything else runs (a member
  // read): a slot's own value, no copy; else `Eval`'s, held in `scratch`. Counts as `Eval`.
  virtual const Value& Peek(Env& env, Value& scratch) const {
    scratch = Eval(env);
    return scratch;
  }
  // The slot this expression reads as it is (a variable of the frame), or -1: a reader of it
  // may look at a set slot itself, counting this node, and leave an unset one to `Peek`. A
  // field, not a virtual, so that no node's table grows.
  std::int32_t OwnSlot() const { return own_slot_; }
  // Whether an error completion `Finish` gives may be a callee's (a call, or a node over one),
  // not only the node's own (an operator's division by zero, a built-in method's error, placed
  // at the node): a node over this one takes its value through `Finish` too, rather than as a
  // number.
  bool Calls() const { return calls_; }

 protected:
  std::int32_t own_slot_ = -1;
  bool calls_ = false;
};

// A statement of the tree: runs with the chain state of its list (whether
// an if chain is open and taken), and says how the statements go on.
class TreeStatement : public CompiledNode {
 public:
  virtual Completion Exec(Env& env, ElementResult& chain) const = 0;
};

using TreeList = std::vector<const TreeStatement*>;

// The turns of a for loop as tree statements, which its fast loop runs instead of itself when a
// walk has too few turns for the typed locals to pay for taking them up (FastLoop::kShortWalk).
// Both give what the for handler gives, after the loop's own step and its source.
class TreeTurns : public CompiledNode {
 public:
  // Over a range's numbers (Expr::Walk).
  virtual Completion Numbers(Env& env, const NumberRange::Walk& walk,
                             ElementResult& chain) const = 0;
  // Over an evaluated source.
  virtual Completion Walk(Env& env, const Value& source, ElementResult& chain) const = 0;
  // One turn's statements, its names already set: a turn the fast loop takes the general way.
  virtual Completion Turn(Env& env) const = 0;
};

// A while loop's first turns as tree statements, after the loop's own step: its fast loop takes
// the rest (FastLoop::kTreeTurns), so that a loop ending soon never takes its locals up.
class TreeWhileTurns : public CompiledNode {
 public:
  // Runs the test and the body until the loop ends (true, with how it ended in `passed`) or
  // `most` turns ran and the test held once more (false: the rest starts with the body).
  virtual bool First(Env& env, std::int64_t most, Completion& passed) const = 0;
  // One turn, the test and (when it held) the body: true when the loop ended, with how in
  // `passed`. A turn the fast loop takes the general way.
  virtual bool Turn(Env& env, Completion& passed) const = 0;
};

// A script error inside a tree leaves its statements as an error completion, placed where it
// came up: it passes the statements, loops and calls of the tree as a return does, without the
// unwinder's cost at every level, until a try of the tree takes it or the tree's edge throws it.
namespace TreeCompile {
// Keeps the error waiting and gives the completion that carries it.
Completion Raise(const WendrilException& error);
// An error a node caught from its own work, placed as the statement around it would place it
// (the file's form recorded; at `offset` of `from` when it has no place yet), then kept waiting.
Completion RaiseAt(WendrilException& error, const Module& from, std::int32_t offset);
// The waiting error, taken.
WendrilException Raised();
// Throws the waiting error on, at the tree's edge.
[[noreturn]] void RaiseOn();
// A flow leaving the tree: an error completion is thrown on, any other goes as it is.
[[gnu::always_inline]] inline Completion Leaving(Completion flow) {
  if (flow == Completion::Error) [[unlikely]]
    RaiseOn();
  return flow;
}
// A test whose node Finishes(), taken through Finish: false with the error completion waiting;
// else true, with the truth Test would give in `truth`.
inline bool Tested(const TreeExpr& test, Env& env, bool& truth) {
  Value value;
  if (test.Finish(env, value) == Completion::Error) [[unlikely]]
    return false;
  truth = value.IsBool() ? value.AsBool() : Values::Truthy(value);
  return true;
}
}  // namespace TreeCompile

inline bool TreeExpr::Decide(Env& env, bool& truth) const {
  return TreeCompile::Tested(*this, env, truth);
}

[[gnu::always_inline]] inline Completion RunTree(const TreeList& statements, Env& env) {
  ElementResult chain;
  for (const TreeStatement* statement : statements) {
    const Completion flow = statement->Exec(env, chain);
    if (flow != Completion::Normal) return flow;
  }
  return Completion::Normal;
}

// The compiled method of one body: its statements and its slot count.
class TreeMethod final : public CompiledNode {
 public:
  TreeMethod(TreeList statements, std::int32_t slots, std::int32_t parameters,
             const NumberBody* numbers = nullptr)
      : statements_(std::move(statements)),
        slots_(slots),
        parameters_(parameters),
        numbers_(numbers) {}
  Completion Run(Scope& scope) const;
  // A function body: the arguments take the first slots. `self` is the
  // function when the caller holds it alive.
  Completion Call(Scope& defining, std::span<const Value> arguments, Value& result,
                  const UserFunction* self = nullptr) const;
  // A function body in a frame its caller keeps (CompiledBlock::RunKept).
  Completion Kept(Scope& defining, Value* slots, std::int32_t available, std::int32_t parameters,
                  Value& result) const;
  // The parameters of the function whose body this is (0 for other bodies).
  std::int32_t Parameters() const { return parameters_; }
  // For calls that build the frame themselves.
  std::int32_t Slots() const { return slots_; }
  const TreeList& Statements() const { return statements_; }
  // The body as numbers only (TreeNumbers.cpp), or null when it is not one.
  const NumberBody* Numbers() const { return numbers_; }
  // A method body's `this` slot (FastBlocks::GetMethod), set once when it is built.
  void SetReceiver(const ReceiverSlot& receiver) { receiver_ = receiver; }
  const ReceiverSlot& Receiver() const { return receiver_; }
  // The value a body of one expression returns (its one statement returns it), set once when
  // it is built; null for a body of statements.
  void SetReturned(const TreeExpr* value) { returned_ = value; }
  const TreeExpr* Returned() const { return returned_; }

 private:
  TreeList statements_;
  std::int32_t slots_;
  std::int32_t parameters_;
  const NumberBody* numbers_;
  ReceiverSlot receiver_;
  const TreeExpr* returned_ = nullptr;
};

// A region block that becomes a tree once its body proved hot.
class TieredBlock final : public CompiledBlock {
 public:
  // How many runs make a body hot; a body with a loop starts at the mark.
  static constexpr std::int32_t kHot = 64;

  TieredBlock(FastBlocks& blocks, const CompiledBlock& fallback, const StatementList& body,
              const FunctionShape* function, bool loops, bool top = false,
              const MethodFields* receiver = nullptr);
  Completion Run(Scope& scope) const override;
  Completion RunCall(Scope& defining, std::span<const Value> arguments,
                     Value& result) const override;
  Completion RunKept(Scope& defining, Value* slots, std::int32_t available, std::int32_t parameters,
                     Value& result) const override;

  // The method, built now if it was not yet (a caller that needs it before the body proved
  // hot); null when its build failed.
  const TreeMethod* Ripe() const;
  // The built method, or null while the body runs on its region chain.
  const TreeMethod* Method() const { return method_.load(std::memory_order_acquire); }
  const CompiledBlock& Fallback() const { return fallback_; }
  // How many runs the body has had on its region chain so far.
  std::int32_t Runs() const { return runs_.load(std::memory_order_relaxed); }
  // Its build was tried and gave nothing: it stays on its region chain.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  const TreeMethod* Tier() const;

  FastBlocks& blocks_;
  const CompiledBlock& fallback_;
  const StatementList& body_;
  const FunctionShape* function_;
  // The body is a script's top level.
  bool top_;
  // A method body compiled for its receiver's fields, or null.
  const MethodFields* receiver_;
  mutable std::atomic<std::int32_t> runs_;
  mutable std::atomic<bool> tried_{false};
  mutable std::atomic<const TreeMethod*> method_{nullptr};
  mutable std::atomic<bool> failed_{false};
};

// The build context of one method: the compiler, the body's region plan,
// and the loops being built around the current statement.
class Tree {
 public:
  Tree(FastBlocks& blocks, Lex& root, const FunctionShape* function)
      : blocks_(blocks), root_(root), function_(function) {}
  FastBlocks& Blocks() const { return blocks_; }
  Lex& Root() const { return root_; }
  const FunctionShape* Function() const { return function_; }
  // Compiled loops around the statement being built.
  std::int32_t Loops = 0;
  // Statements built here rather than taken from the region tier.
  std::int32_t Built = 0;

 private:
  FastBlocks& blocks_;
  Lex& root_;
  const FunctionShape* function_;
};

// A fast loop made of a for or a while element at the given level, or null
// to leave the loop to the tree. Installed once at start-up by the fast
// loop planner; it gives null when the interpreter has fast loops off.
using FastLoopPlanner = const TreeStatement* (*)(Tree& tree, const ElementPlan& loop, Lex& level);

namespace TreeCompile {
// A statement list at a lexical level of the body.
TreeList Statements(Tree& tree, const StatementList& body, Lex& level);
// One statement: compiled here, or the region tier's statement.
const TreeStatement* Statement(Tree& tree, const ElementPlan& element, Lex& level);
// The body of a block element (if, elif, else, loops) at its own level.
struct Body {
  std::vector<std::int32_t> Reset;
  TreeList Statements;
  Completion Run(Env& env) const {
    for (std::int32_t slot : Reset) env.Slots[slot] = Value::Unset();
    return RunTree(Statements, env);
  }
};
Body BlockOf(Tree& tree, const ElementPlan& element, Lex& level);
// An expression; never fails (what it doesn't type is the region's).
const TreeExpr* Expression(Tree& tree, const ExprPlan& node, Lex& level);
const TreeExpr* Attribute(Tree& tree, const AttributePlan* attribute, Lex& level);
// A region expression as a tree expression.
const TreeExpr* Wrap(Tree& tree, const Expr* expression);
// Whether an expression is a region expression Wrap took as it is (the tree adds nothing).
bool IsWrapped(const TreeExpr* expression);
// The region expression a wrapped expression holds, or the expression itself: the same value,
// one call fewer.
const Expr* Unwrapped(const TreeExpr* expression);
// A member read, an index read or a method call, or null to leave it to the region.
const TreeExpr* Member(Tree& tree, const ExprPlan& node, Lex& level);

// $name op number, where the name has one slot here: a statement that
// holds such a test compares the slot in place while it holds a number,
// and asks the test's node otherwise. `Slot` is -1 for any other test.
struct SlotTest {
  std::int32_t Slot = -1;
  BinOp Op = BinOp::Less;
  double Constant = 0;
  bool Holds(const Value* slots, bool& result) const {
    const Value& cell = slots[Slot];
    if (!cell.IsNumber()) return false;
    result = PlainNumbers::Compared(Op, cell.AsNumber(), Constant);
    return true;
  }
};
SlotTest SlotTestOf(const ExprPlan* node, Lex& level);
// The one slot of a plain variable read at this level, or -1.
std::int32_t SlotOf(const ExprPlan* node, Lex& level);

void InstallLoopPlanner(FastLoopPlanner planner);
FastLoopPlanner LoopPlanner();
// The turns of a for or while element as tree statements; null when they can't be built.
const TreeTurns* ForTurns(Tree& tree, const ElementPlan& element, Lex& level);
const TreeWhileTurns* WhileTurns(Tree& tree, const ElementPlan& element, Lex& level);

// What a call keeps free of the thread's stack before it enters a tree.
constexpr std::size_t kStackReserve = std::size_t{512} * 1024;

// An element of the core package (if, return, ...), not a package's own.
bool IsCore(const ElementPlan& element);
// The return an if's block holds alone, when the two can be one statement.
const ElementPlan* LoneReturn(const ElementPlan& element, Lex& level);
// name(...) with positional values only, naming no variable of the region:
// a call the tree evaluates the arguments of itself.
bool PlainCall(const ExprPlan& node, Lex& level);

// A constant right operand, with what a remainder by it needs worked out when the node is built:
// a whole divisor below 2^53 (not 0) leaves only the left side to check.
class ConstantOperand {
 public:
  explicit ConstantOperand(double value) : value_(value) {
    if (!Values::WholeBelow53(value, whole_)) whole_ = 0;
  }
  // `left op value` on doubles, as `PlainNumbers::Arithmetic` gives it.
  template <BinOp Op>
  [[gnu::always_inline]] bool Apply(double left, double& out) const {
    if constexpr (Op == BinOp::Modulo) {
      if (std::int64_t whole; whole_ && Values::WholeBelow53(left, whole)) {
        out = PlainNumbers::WholeRemainder(left, whole, whole_);
        return true;
      }
    }
    return PlainNumbers::Arithmetic<Op>(left, value_, out);
  }

 private:
  double value_;
  // The divisor as a whole number, or 0.
  std::int64_t whole_ = 0;
};

// The numbers-only form of a function body: guards `if test { return
// value }` and a last return, over the parameters, number constants,
// arithmetic, comparisons and calls by name, or outer variables read as
// numbers in a body that calls nothing (a closure's); null for any other body.
const NumberBody* Numbers(Tree& tree, const StatementList& body, Lex& root);
// The numbers-only form of a function written as one expression, or null.
const NumberBody* ExpressionNumbers(Tree& tree, const ExprPlan& body, Lex& root);

// How a call of a function with a numbers-only form went.
enum class NumberCall : std::uint8_t {
  // Done on doubles: the result is in `out`, the steps are counted.
  Done,
  // Not taken, or undone: the tree runs the call.
  Tree,
  // Undone by an error or the depth: the tree runs the call, and the calls
  // inside it stay off doubles until it ends (`NumbersOff`).
  TreeOnly,
};
// Runs a call of `user` (whose tree's numbers-only form is `body`) on
// doubles when its arguments are plain numbers and every function it may
// call has such a form too. `depth` is the caller's call depth.
NumberCall CallNumbers(const NumberBody& body, const UserFunction& user, const Value* arguments,
                       std::size_t count, std::int32_t depth, std::int32_t max_depth,
                       Interpreter& owner, Value& out);
// As CallNumbers, on doubles already, for a caller that counts the steps itself later (a fast
// loop's statement, `pending` steps short of it now): the run's steps are added to `steps`
// rather than counted. Nothing needs rewinding when it is not done.
NumberCall CallNumbersCollecting(const NumberBody& body, const UserFunction& user,
                                 double* arguments, std::int32_t depth, std::int32_t max_depth,
                                 std::int64_t pending, Interpreter& owner, double& out,
                                 std::int64_t& steps);
// The tree a plain call of `user` enters once it has one; NoTree when it never will; null while
// its body still runs on its region chain. Kept on the function once known.
const TreeMethod* Settle(const UserFunction& user);
// The numbers-only form a call of `user` with `count` arguments runs on doubles, or null.
const NumberBody* NumbersOf(const UserFunction& user, std::size_t count, const Interpreter& owner);
// The numbers-only form of a lambda's expression for a list method's callback, or null: as
// ExpressionNumbers, but calling nothing and reading up to kOuterReads variables from outside
// the body, whose values the method reads once (`OuterNumbers`).
inline constexpr std::size_t kOuterReads = 4;
const NumberBody* CallbackNumbers(Tree& tree, const ExprPlan& body, Lex& root);
// The outer variables `body` reads, as numbers into `outers`; false when one is not a number.
bool OuterNumbers(const NumberBody& body, const Scope& defining, double* outers);
// The same for a body of `user`, whose captured values it may hold itself.
bool OuterNumbers(const NumberBody& body, const UserFunction& user, double* outers);
// The call sites of `body`'s calls by name, in site order.
const std::vector<const ExprPlan*>& SitesOf(const NumberBody& body);
// Whether `body` is one expression that calls nothing, so that `RunAlone` may take it.
bool Alone(const NumberBody& body);
// Whether `body` reads variables from outside it, and the reads, in the order it reads them.
bool ReadsOuter(const NumberBody& body);
const std::vector<const ExprPlan*>& OutersOf(const NumberBody& body);
// Runs such a body on doubles, its parameters' values first in `slots` (room for 8), its outer
// variables' in `outers`: true with its value in `out` (a number, or a truth value for a test)
// and its steps counted; false, the count as it was, where it can't finish on doubles (a result
// past 2^53, a division by 0, a check due), so the caller runs it the tree's way.
bool RunAlone(const NumberBody& body, double* slots, const double* outers, Interpreter& owner,
              Value& out);
// While one lives, calls on this thread stay off doubles.
class NumbersOff {
 public:
  NumbersOff();
  ~NumbersOff();
  NumbersOff(const NumbersOff&) = delete;
  NumbersOff& operator=(const NumbersOff&) = delete;
};
}  // namespace TreeCompile

}  // namespace Wendril::Core
