// Running a fast loop, shared by its parts: the frame of one run and its typed
// locals, the closure kinds the plans are built of, and the builder of plans.
// FastLoopExpressions.cpp, FastLoopStatements.cpp and FastLoopWalks.cpp hold the
// typed nodes and build them; FastLoopRun.cpp takes the locals up and back.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopShape.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core::FastLoops {

constexpr double kMaxWhole = 9007199254740991.0;
using PlainNumbers::kExact;
constexpr std::int64_t kWholeLimit = 9007199254740991;
// 2^53 as a whole: past it a general operation's operand is a big whole number.
constexpr auto kExactWhole = static_cast<std::int64_t>(kExact);
// Values of 128-bit whole work stay below this, so that no sum or product of two overflows.
constexpr double kWideLimit = 4.2535295865117308e37;  // 2^125
// After this many bails in one run the loop stays on its general statements.
constexpr std::int32_t kMaxBails = 8;
// A call on doubles undone (a guard's throw, a sum past 2^53) counts as a bail only this often:
// its statement runs the general way, and the loop goes on typed.
constexpr std::int32_t kUndosPerBail = 16;
// An undone call this many steps (one check interval) after the previous one counts as no bail at
// all: a rare path (one call in a thousand throwing) costs its general statement and no more,
// however long the loop runs, while calls undone turn after turn still drop it to general.
constexpr std::int64_t kCalmSteps = 1024;

// A typed assumption that failed: the statement runs the general way.
struct Bail {};

[[noreturn]] [[gnu::noinline]] inline void Fail() { throw Bail{}; }

struct Frame;
// A built-in call a plan typed met a record (whose method of the name is its own): the next plan
// boxes its statement, and this run goes on the general way.
[[noreturn]] [[gnu::noinline]] void MetRecord(Frame& f, const ExprPlan& node);
// A whole operation's exact result is no whole: a negative zero (-7 % 7, -3 * 0) or a quotient
// with a fraction (7 / 2), which no whole local holds: the next plan of `loop` works `site` out
// on doubles (FastLoop::Renumber), and this run
// goes on the general way. It takes the node's own fields, not the frame, so that the node's
// fast path keeps nothing else for it, and not the node, whose copy in a stretch of turns then
// stays in registers.
[[noreturn]] [[gnu::noinline]] void NotWhole(const FastLoop* loop, const ExprPlan* site);

// A double that a whole local can hold: integral, within 2^53 - 1, not -0.
inline bool IsWhole(double x, std::int64_t& out) {
  if (!(x >= -kMaxWhole && x <= kMaxWhole)) return false;
  const auto w = static_cast<std::int64_t>(x);
  if (static_cast<double>(w) != x) return false;
  if (w == 0 && std::signbit(x)) return false;
  out = w;
  return true;
}

inline bool Truth(const Value& value) {
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

// Counted for tests (see Counted()).
extern std::atomic<std::int64_t> entries, bails, demotions;

struct Local {
  std::int64_t W = 0;
  double N = 0;
  Value O;
};

struct Frame;
struct Stmt;
class FStmt;
class Plan;

// A duration local (FastLoopDurations.cpp): taken up from a plain duration value (false for
// any other value), and its value again, made only when the local has none kept.
bool TakeDuration(const Value& value, Local& local);
Value DurationValue(Local& local);
// The value a duration local gives back, moving the one it keeps.
Value DurationBack(Local& local);

// The value a local of a kind gives back to its variable.
inline Value Boxed(std::uint8_t kind, Local& local) {
  if (kind == kWhole) return Value::Number(static_cast<double>(local.W));
  if (kind == kNumber) return Value::Number(local.N);
  if (kind == kDuration) return DurationBack(local);
  return local.O;
}

class Node {
 public:
  virtual ~Node() = default;
};

// How a statement sets a whole local from a whole value: `=`, `+=` or `-=`.
enum class SetMode : std::uint8_t { Store, Add, Sub };

class WExpr : public Node {
 public:
  double Bound = kMaxWhole;
  // Past Bound: the magnitude the exact result may reach (Wide), for a sum or product whose W
  // checks that it stays within 2^53.
  double Raw = 0;
  double WideBound() const { return std::max(Bound, Raw); }
  // The exact result, which may pass 2^53 where W bails: sums and products worked out in 128
  // bits (WideBound under kWideLimit), for an operation that brings it back (a remainder).
  virtual __int128 Wide(Frame& f) const { return W(f); }
  // The operator node this one works out and the loop whose plan holds it, for NotWhole;
  // null for other whole nodes.
  const ExprPlan* Site = nullptr;
  const FastLoop* Loop = nullptr;
  virtual std::int64_t W(Frame& f) const = 0;
  // The statement `var = this` (or `+=`, `-=`) with this node computed inline.
  virtual FStmt* SetOf(Plan& plan, const Stmt& stmt, std::int32_t var, SetMode mode) const = 0;
};

// The base of each whole node: its statements (FastLoopWholeSet.h) call it directly.
template <class D>
class WNode : public WExpr {
 public:
  FStmt* SetOf(Plan& plan, const Stmt& stmt, std::int32_t var, SetMode mode) const override;
};
class NExpr : public Node {
 public:
  virtual double N(Frame& f) const = 0;
  // The statement `var = this` with this node computed inline.
  virtual FStmt* SetOf(Plan& plan, const Stmt& stmt, std::int32_t var) const = 0;
};

// The base of each number node: its statements (FastLoopNumberSet.h) call it directly.
template <class D>
class NNode : public NExpr {
 public:
  FStmt* SetOf(Plan& plan, const Stmt& stmt, std::int32_t var) const override;
};
class FExpr : public Node {
 public:
  virtual bool F(Frame& f) const = 0;
};

// A duration's parts while typed nodes compute with it: whole calendar months and seconds.
struct Span {
  std::int64_t Months = 0;
  double Seconds = 0;
};
class DExpr : public Node {
 public:
  virtual Span D(Frame& f) const = 0;
};
class OExpr : public Node {
 public:
  virtual Value O(Frame& f) const = 0;
  // The number the value is; bails when it is not one.
  virtual double N(Frame& f) const {
    const Value value = O(f);
    if (!value.IsNumber()) Fail();
    return value.AsNumber();
  }
  // The value where it is held (a local, a list's item) without a copy, else copied into
  // `held`: valid while no code runs (a read of an item of an item takes no count of the
  // inner list).
  virtual const Value* Ref(Frame& f, Value& held) const {
    held = O(f);
    return &held;
  }
};

// The turns of a counted walk whose loop variable is a whole local.
struct WholeRange {
  std::int32_t Var = -1;
  std::int64_t From = 0;
  std::int64_t By = 1;
  std::int64_t Count = 0;
};

class FStmt : public Node {
 public:
  explicit FStmt(const Stmt& shape) : S(shape) {}
  virtual Completion Run(Frame& f) const = 0;
  // For a statement that is a counted loop's whole body (when TurnsAlone): runs the turns from
  // `i` on that need no bail and no step check, and leaves `i` at the first one it did not run,
  // which the loop then runs the ordinary way.
  virtual void WholeTurns(Frame& /*f*/, const WholeRange& /*range*/, std::int64_t& /*i*/) const {}
  bool TurnsAlone = false;
  // The statement from its start, the general way.
  virtual Completion General(Frame& f) const;
  const Stmt& S;
  // The interpreter's steps for the statement: its element's and its expression's nodes (those
  // of branches not always taken are added as they run, in Frame::Extra).
  std::int32_t Steps = 1;
};
using FList = std::vector<const FStmt*>;

// A variable as a run takes it up into its local and writes it back, laid out when the plan is
// built.
struct Move {
  std::int32_t Var = -1;
  // The region slot of a variable with nothing else to check (`Plain`): read in place.
  std::int32_t Slot = -1;
  std::uint8_t Kind = kObject;
  bool Plain = false;
  bool Assigned = false;
};
using Moves = std::vector<Move>;

// The kinds of one plan and the typed statements built for them.
class Plan {
 public:
  std::vector<std::uint8_t> Kinds;
  // Every variable, as Import takes them up; those WriteBack has something to do for (stored
  // by the loop, or holding an object).
  Moves Takes;
  Moves Backs;
  std::vector<std::unique_ptr<Node>> Nodes;
  const FStmt* Root = nullptr;
  template <class T, class... Args>
  T* Make(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    T* out = node.get();
    Nodes.push_back(std::move(node));
    return out;
  }
};

// One run of a fast loop.
struct Frame {
  const FastLoop* Loop = nullptr;
  const Shape* Of = nullptr;
  const Plan* P = nullptr;
  Env* E = nullptr;
  Interpreter* Owner = nullptr;
  Local* Locals = nullptr;
  Value** Cells = nullptr;
  Value* TurnCell = nullptr;
  // The item a counting store found before its value was worked out (null: absent).
  Value* Found = nullptr;
  // The locals hold the variables' values (else the slots and scopes do).
  bool Live = false;
  // The rest of this run takes the general statements.
  bool General = true;
  std::int32_t Bails = 0;
  // Why the statement being run bails: 0 for a typed assumption; a call on doubles undone
  // (`kUndone`), or undone inside a call it made (`kUndoneDeep`: the general run keeps the calls
  // inside it off doubles, as the tree's does).
  static constexpr std::uint8_t kUndone = 1;
  static constexpr std::uint8_t kUndoneDeep = 2;
  std::uint8_t Undone = 0;
  std::int32_t Undos = 0;
  // The step count at the last undone call.
  std::int64_t LastUndo = 0;
  // Steps of the branches taken (and, or, the conditional) since the
  // expression being counted started.
  std::int32_t Extra = 0;
  // How many names each scope of the run's chain held when every undeclared inner variable
  // was last found in none of them (Absent); scopes only gain names while a run goes on.
  static constexpr std::int32_t kChain = 8;
  // Read only below AbsentLevels, so left unset until RememberAbsent fills them.
  const Scope* AbsentAt[kChain];
  std::uint32_t AbsentCount[kChain];
  std::int32_t AbsentLevels = -1;
  bool StillAbsent() const;
  void RememberAbsent();

  // Takes the variables up into typed locals; false (after widening a
  // variable that does not fit its kind) when the typed plan cannot run.
  // At a turn start the loop's own variables get their values as the turn
  // goes; in the middle of one (`resume`) those that have one are taken too.
  bool Import(bool resume = false) { return TakeUp(P->Takes, resume); }
  // As Import, for the variables given; the others keep their locals.
  bool TakeUp(const Moves& takes, bool resume);
  // Before a general run of the statement `at` (null between statements
  // that declare nothing).
  void WriteBack(const Stmt* at = nullptr);
  // The variables given back where the general statements read them (the others keep their
  // locals, and the locals stay live).
  void PutBack(const Moves& backs, const Stmt* at);
  void PutBack(const Move& m) {
    Local& local = Locals[m.Var];
    Value* cell = Cells[m.Var];
    if (m.Assigned && cell) {
      if (m.Kind >= kObject) {
        *cell = std::move(local.O);
      } else {
        *cell = Boxed(m.Kind, local);
      }
    } else if (m.Kind >= kObject) {
      // A copy held here would make the general statements copy what they
      // may change in place.
      local.O = Value();
    }
  }
  // After the variables of `moved` went back and the general way may have changed them: the
  // others go back too, and the locals hold nothing.
  void WriteBackExcept(const Moves& moved);
  // A bail at a statement: the statement runs the general way in between.
  template <class Run>
  Completion Around(const Stmt& at, Run&& run) {
    WriteBack(&at);
    const std::uint8_t undone = Undone;
    Undone = 0;
    if (undone == 0 || (!Calm() && ++Undos % kUndosPerBail == 0)) {
      ++Bails;
      bails.fetch_add(1, std::memory_order_relaxed);
    }
    Completion flow;
    if (undone == kUndoneDeep) {
      const TreeCompile::NumbersOff off;
      flow = run();
    } else {
      flow = run();
    }
    Resume();
    return flow;
  }
  // Whether an undone call comes kCalmSteps or more after the previous one.
  bool Calm() {
    const std::int64_t now = Owner->StepsTaken();
    const bool calm = now - LastUndo >= kCalmSteps;
    LastUndo = now;
    return calm;
  }
  // The statement the general way because a step check is due, so that
  // the check, and any error, come at the interpreter's step: not a bail.
  template <class Run>
  Completion Near(const Stmt& at, Run&& run) {
    WriteBack(&at);
    const Completion flow = run();
    Resume();
    return flow;
  }
  // The typed statement's steps; false, counting nothing, when a check due
  // among them would stop the run, so that the statement is run the general
  // way and the error comes at its step.
  bool Counted(std::int32_t steps) { return Owner->StepsPassing(steps + Extra); }
  // Errors leaving the statements inside an element are located at it, as
  // the interpreter locates them.
  template <class Run>
  Completion Within(const ElementPlan& element, Run&& run);
  void Resume() {
    // A plan dropped meanwhile (FastLoop::Rebox, Renumber) is not resumed: the rest of this
    // turn is general, and the next one takes the new plan.
    if (Bails >= kMaxBails || !P || Loop->Dropped(P)) {
      General = true;
      return;
    }
    General = !Import(true);
  }
  // After a boxed statement: the locals taken up again (no bail).
  void Reload() {
    if (!P) {
      General = true;
      return;
    }
    General = !Import(true);
  }
  // At an outermost turn: the typed plan again, when the run may still try.
  void Attempt();
};

template <class Run>
Completion Frame::Within(const ElementPlan& element, Run&& run) {
  try {
    return run();
  } catch (const Bail&) {
    throw;
  } catch (...) {
    Placement::AtElement(*Owner, Loop->From(), element.Offset);
  }
}

inline Completion FStmt::General(Frame& f) const { return S.General->Run(*f.E, {}).Flow; }

// Runs a list of typed statements; once the run turns general the rest of
// the list takes the general statements.
[[gnu::noinline]] inline Completion RunGeneralFrom(Frame& f, const FList& list, size_t k) {
  for (size_t j = k; j < list.size(); ++j) {
    const Completion flow = list[j]->General(f);
    if (flow != Completion::Normal) return flow;
  }
  return Completion::Normal;
}

inline Completion RunList(Frame& f, const FList& list) {
  const FStmt* const* items = list.data();
  const size_t n = list.size();
  for (size_t k = 0; k < n; ++k) {
    if (f.General) [[unlikely]] {
      return RunGeneralFrom(f, list, k);
    }
    const Completion flow = items[k]->Run(f);
    if (flow != Completion::Normal) return flow;
  }
  return Completion::Normal;
}

// The interpreter's own operator on two values the typed nodes don't compute (durations,
// dates, a text and a number), so each rule stays written once. It changes nothing, so
// whatever it refuses bails, and the general statement reports it at its place.
Value Operated(Frame& f, BinOp op, const Value& a, const Value& b, const ExprPlan& node,
               Module& module);

// What the whole operations and the comparisons are specialised on.
enum class Op { Add, Sub, Mul, Div, Mod, FloorMod };
enum class Cmp { Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual };

// The value a node reads from: a local holding an object, or another node.
struct Target {
  std::int32_t Var = -1;
  const OExpr* Of = nullptr;
  const Value& Get(Frame& f, Value& held) const;
};

inline Type TypeOfKind(std::uint8_t kind) {
  if (kind == kWhole) return tWhole;
  if (kind == kNumber) return tNumber;
  if (kind == kDuration) return tDuration;
  return tObject;
}

inline std::uint8_t KindOfType(Type type) {
  if (type == tWhole) return kWhole;
  if (type == tNumber) return kNumber;
  if (type == tDuration) return kDuration;
  return kObject;
}

// With `exact`, a quotient of whole numbers is taken for a whole: the operator site that meets a
// fraction is worked out on doubles from the next plan on (NotWhole), so a whole halved where it
// is even stays a whole.
inline Type ArithmeticType(BinOp op, Type a, Type b, bool exact = false) {
  // A power of whole numbers may have a fraction (2 ** -1) or pass 2^53.
  if (op == BinOp::FloorDivide || op == BinOp::Power) return tNumber;
  if (op == BinOp::Divide && !exact) return tNumber;
  return a == tWhole && b == tWhole ? tWhole : tNumber;
}

// A typed value while a plan is built.
struct TV {
  Type T = tObject;
  const WExpr* W = nullptr;
  const NExpr* N = nullptr;
  const FExpr* F = nullptr;
  const OExpr* O = nullptr;
  // A duration's parts (O is the constant's own value, or the local's boxed form).
  const DExpr* D = nullptr;
  bool Null = false;
  bool Constant = false;
};

// Builds the typed statements of a plan for the kinds known so far; throws
// NotFast when something in the loop has no typed form.
class PlanBuilder {
 public:
  PlanBuilder(const Shape& shape, Plan& plan, Module& module)
      : shape_(shape), plan_(plan), module_(module) {}

  // The kinds of the variables and the steps of the nodes (FastLoopStatements.cpp).
  void Infer(const std::vector<std::uint8_t>& least);
  void Collect(const Stmt* stmt);
  void MarkListWalks(const Stmt* stmt);
  const FStmt* Build();
  void Start(const std::vector<std::uint8_t>& least);
  // How the run takes up and writes back the variables given (in the order given), as the
  // plan's kinds hold them; with every variable, the plan's own.
  void MovesOf(const std::vector<std::int32_t>& vars, Moves& takes, Moves& backs) const;
  void Lay();
  // The calls that met records (FastLoop::Rebox): a do or an if chain holding one is boxed.
  void Reboxing(const std::vector<const ExprPlan*>& nodes) { reboxed_ = &nodes; }
  // The operators that met a negative zero (FastLoop::Renumber): worked out on doubles.
  void Numbering(const std::vector<const ExprPlan*>& nodes, const FastLoop& loop) {
    numbered_ = &nodes;
    loop_ = &loop;
  }
  bool OnDoubles(const ExprPlan* node) const {
    return node && numbered_ &&
           std::find(numbered_->begin(), numbered_->end(), node) != numbered_->end();
  }
  bool Reboxed(const Stmt& stmt) const;
  // How many statements the plan boxed for those calls.
  std::int32_t BoxedCalls() const { return boxed_calls_; }
  const FStmt* Boxed(const Stmt& stmt);
  // A boxed statement that moves every variable a call may reach.
  const FStmt* Wide(const Stmt& stmt);
  static std::int32_t Steps(const ExprPlan* node);
  static std::int32_t TestSteps(const AttributePlan* test);

  // Statements (FastLoopStatements.cpp; loops in FastLoopWalks.cpp).
  const FStmt* Loop(const Stmt& stmt, bool outermost);
  FList List(const StmtList& list);
  const FStmt* Statement(const Stmt& stmt);
  const FStmt* Do(const Stmt& stmt);
  bool Plain(const ExprPlan* node) const;
  bool Quiet(const ExprPlan* node) const;
  // A template's text of its parts from `from` on.
  const OExpr* Template(const ExprPlan& node, std::size_t from);
  bool Same(const ExprPlan* a, const ExprPlan* b) const;
  FStmt* Bump(const Stmt& stmt);
  FStmt* DoOf(const Stmt& stmt);

  // Expressions (FastLoopExpressions.cpp).
  Type TypeOf(const ExprPlan* node) const;
  // Whether working `node` out runs no code that could change a value (only numbers, flags and
  // their operators), so a value borrowed before it stays valid.
  bool Inert(const ExprPlan* node) const;
  const FExpr* Test(const AttributePlan* test);
  TV VarValue(std::int32_t var);
  Target TargetOf(const ExprPlan* node);
  const OExpr* Joined(const ExprPlan* node);
  bool ObjectSum(const ExprPlan* node) const;
  // An operand whose operators the interpreter computes: a constant of another kind than a
  // number, a text, a flag or null (1h, a date), or a variable that has held something other
  // than a number. A binary node with one is computed by the interpreter's operator.
  bool ValueOperand(const ExprPlan* node) const;
  bool ByOperator(const ExprPlan* node) const;
  TV Operator(BinOp op, const ExprPlan& node, const TV& a, const TV& b);
  TV Expression(const ExprPlan* node);
  // A call of a function of the module on doubles (FastLoopCalls.cpp).
  TV Called(const ExprPlan& node, const FunctionShape& callee);
  // A built-in method of a list, a map or a text called as its site found it (FastLoopCalls.cpp).
  TV Method(const ExprPlan& node);
  template <Op O, bool Checked, class A>
  WExpr* WholeWith(A a, const WExpr* b);
  template <Op O, bool Checked>
  WExpr* Whole(const WExpr* a, const WExpr* b);
  template <Op O>
  WExpr* Whole(const WExpr* a, const WExpr* b, double bound);
  template <bool Floor>
  WExpr* Remainder(const WExpr* a, const WExpr* b, double bound);
  // `site` is the operator node, when there is one: a whole result it met as a negative zero
  // makes it a double.
  TV Binary(BinOp op, const TV& a, const TV& b, const ExprPlan* site = nullptr);
  template <template <Cmp> class T, class E>
  const FExpr* Compared(BinOp op, const E* a, const E* b);
  const FExpr* Compare(BinOp op, const TV& a, const TV& b);
  const NExpr* Number(const TV& value);
  // Durations (FastLoopDurations.cpp): the type of `a op b` when a side is a duration (false
  // when neither is), a constant duration's typed value and the operator built.
  static bool DurationResult(BinOp op, Type a, Type b, Type& out);
  static bool IsDuration(const Value& value);
  bool DurationConstant(const Value& constant, TV& out);
  const OExpr* DurationBox(const DExpr* value);
  TV DurationBinary(BinOp op, const ExprPlan& node, const TV& a, const TV& b);
  TV DurationVar(std::int32_t var);
  TV DurationNegate(const TV& a);
  // The parts of a value stored into a duration local (bailing when it holds no duration).
  const DExpr* Duration(const TV& value);
  const FExpr* Flag(const TV& value);
  const OExpr* Box(const TV& value);

 private:
  const Shape& shape_;
  Plan& plan_;
  Module& module_;
  // The get whose item the counting store being built finds.
  const ExprPlan* found_get_ = nullptr;
  // The least kind of each variable, from what its runs have held.
  std::vector<std::uint8_t> least_;
  std::vector<const Stmt*> stores_;
  const std::vector<const ExprPlan*>* reboxed_ = nullptr;
  const std::vector<const ExprPlan*>* numbered_ = nullptr;
  const FastLoop* loop_ = nullptr;
  std::int32_t boxed_calls_ = 0;
};

}  // namespace Wendril::Core::FastLoops
