// Tree statements: do, short let and set, if, elif, else, while, for,
// break, continue and return are built here; every other element is the
// region tier's compiled statement, run over the same slots. Each statement
// built here counts one step and locates its errors at its element, as its
// region form does.
#include <atomic>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/LoopSource.h"
#include "Wendril.Core/Runtime/Compiler/MatchArms.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Compiler/TryClauses.h"
#include "Wendril.Core/Runtime/CorePackage/CoreHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

namespace Wendril::Core {
namespace {

using LoopSource::Ends;
using LoopSource::ForSlots;
using LoopSource::WalkSource;

using TreeCompile::IsCore;
using TreeCompile::LoneReturn;

// A region statement: the general path. Its errors come placed, and go on as completions.
class GeneralStatement final : public TreeStatement {
 public:
  explicit GeneralStatement(const Statement* statement) : statement_(statement) {}
  Completion Exec(Env& env, ElementResult& chain) const override {
    try {
      chain = statement_->Run(env, chain);
    } catch (WendrilException& error) {
      // One it left unplaced (a limit at its step) is placed by the statement around it.
      if (!error.HasLocation()) throw;
      return TreeCompile::Raise(error);
    }
    return chain.Flow;
  }

 private:
  const Statement* statement_;
};

// The step and the error placement of a statement built here.
template <class Body>
class Guarded final : public TreeStatement {
 public:
  template <class... Args>
  Guarded(FastBlocks& blocks, const ElementPlan& element, Args&&... args)
      : blocks_(blocks),
        element_(element),
        body_(std::forward<Args>(args)...),
        steps_(blocks.Leading(element.Offset, body_.Lead())) {}
  Completion Exec(Env& env, ElementResult& chain) const override {
    steps_.Add();
    try {
      return body_.Do(env, chain);
    } catch (WendrilException& error) {
      Placement::Element(error, blocks_.From(), element_.Offset);
      return TreeCompile::Raise(error);
    } catch (...) {
      Placement::AtElement(blocks_.Owner(), blocks_.From(), element_.Offset);
    }
  }

 private:
  const FastBlocks& blocks_;
  const ElementPlan& element_;
  Body body_;
  // The element's step and those its first expression counts straight after it.
  StepCount steps_;
};

// The test of an if or a while, built before its body. `Finishes`: it may end in an error
// completion (TreeExpr::Finishes: a callee's, or an operator's or a member read's own), so it is
// taken through Decide and that completion ends the statement's.
const TreeExpr* TestOf(Tree& tree, const ElementPlan& element, Lex& level) {
  return element.Test ? TreeCompile::Attribute(tree, element.Test, level) : nullptr;
}
template <bool Finishes>
[[gnu::always_inline]] inline bool Holds(const TreeExpr* test, Env& env, Completion& flow) {
  if (!test) return false;
  if constexpr (Finishes) {
    bool truth = false;
    if (!test->Decide(env, truth)) [[unlikely]]
      flow = Completion::Error;
    return truth;
  } else {
    return test->Test(env);
  }
}

template <bool Finishes>
struct IfBody {
  IfBody(Tree& tree, const ElementPlan& element, Lex& level, const Statement* misplaced,
         const TreeExpr* test)
      : test(test), body(TreeCompile::BlockOf(tree, element, level)), misplaced(misplaced) {}
  // An elif may end without its test.
  const Expr* Lead() const { return misplaced ? nullptr : test; }
  Completion Do(Env& env, ElementResult& chain) const {
    // An elif must follow an if or elif; the interpreter reports it.
    if (misplaced) {
      if (!chain.Chain) {
        chain = misplaced->Run(env, chain);
        return chain.Flow;
      }
      if (chain.Taken) {
        chain = {1, 1, Completion::Normal};
        return Completion::Normal;
      }
    }
    Completion flow = Completion::Normal;
    const bool taken = Holds<Finishes>(test, env, flow);
    if (taken) flow = body.Run(env);
    chain = {1, static_cast<std::uint8_t>(taken), flow};
    return flow;
  }
  const TreeExpr* test;
  TreeCompile::Body body;
  const Statement* misplaced;
};

struct ElseBody {
  ElseBody(Tree& tree, const ElementPlan& element, Lex& level, const Statement* misplaced)
      : body(TreeCompile::BlockOf(tree, element, level)), misplaced(misplaced) {}
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    if (!chain.Chain) {
      chain = misplaced->Run(env, chain);
      return chain.Flow;
    }
    if (chain.Taken) {
      chain = {};
      return Completion::Normal;
    }
    const Completion flow = body.Run(env);
    chain = {0, 0, flow};
    return flow;
  }
  TreeCompile::Body body;
  const Statement* misplaced;
};

template <bool Finishes>
struct WhileBody {
  WhileBody(Tree& tree, const ElementPlan& element, Lex& level, const TreeExpr* test)
      : owner(tree.Blocks().Owner()),
        test(test),
        body(TreeCompile::BlockOf(tree, element, level)) {}
  // Its test runs again each turn.
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    Completion passed = Completion::Normal;
    while (true) {
      // The test counts its own steps, as the interpreter's evaluation of it does.
      if (!Holds<Finishes>(test, env, passed)) break;
      if (Ends(body.Run(env), passed)) break;
    }
    chain = {0, 0, passed};
    return passed;
  }
  Interpreter& owner;
  const TreeExpr* test;
  TreeCompile::Body body;
};

class WhileTurnsOf final : public TreeWhileTurns {
 public:
  WhileTurnsOf(Tree& tree, const ElementPlan& element, Lex& level)
      : body_(tree, element, level, TestOf(tree, element, level)) {}
  bool First(Env& env, std::int64_t most, Completion& passed) const override {
    passed = Completion::Normal;
    for (std::int64_t turn = 0;; ++turn) {
      if (!(body_.test && body_.test->Test(env))) return true;
      if (turn == most) return false;
      if (Ends(body_.body.Run(env), passed)) return true;
    }
  }
  bool Turn(Env& env, Completion& passed) const override {
    if (!(body_.test && body_.test->Test(env))) return true;
    return Ends(body_.body.Run(env), passed);
  }

 private:
  WhileBody<false> body_;
};

struct ForBody : ForSlots {
  ForBody(Tree& tree, const ElementPlan& element, Lex& level)
      : blocks(tree.Blocks()), in(element.Attribute(u"in")) {
    Lex* child = level.Child(element);
    if (!child || !in) throw std::logic_error("A loop the region didn't see.");
    source = TreeCompile::Attribute(tree, in, level);
    Own(element, *child, level);
    ++tree.Loops;
    statements = TreeCompile::Statements(tree, element.Children, *child);
    --tree.Loops;
  }

  const Expr* Lead() const { return source; }
  Completion Do(Env& env, ElementResult& chain) const {
    NumberRange::Walk walk;
    Value source_value;
    if (source->Walk(env, walk, source_value)) return Range(env, walk, chain);
    return Walk(env, Values::Unwrap(source_value), chain);
  }

  // Ranges and counts, the common sources, walk without the general walk.
  bool Plain() const { return second < 0 && loop < 0 && dot < 0; }
  Completion Range(Env& env, const NumberRange::Walk& walk, ElementResult& chain) const {
    if (Plain()) return Numbers(env, walk, chain);
    return Walk(env, LoopSource::RangeOf(walk), chain);
  }
  // One copy for the statement and its fast loop's short walks.
  [[gnu::noinline]] Completion Walk(Env& env, const Value& source_value,
                                    ElementResult& chain) const {
    if (NumberRange::Walk walk; Plain() && NumberRange::WalkOf(source_value, walk)) {
      return Numbers(env, walk, chain);
    }
    Completion passed = Completion::Normal;
    Value* slots = env.Slots;
    const Value outer_item = OuterItem(env);
    std::size_t total = 0;
    const std::size_t count = WalkSource(source_value, second >= 0, blocks, in, total,
                                         [&](const Value& key, const Value& item, std::size_t i) {
                                           Turn(slots, key, item, i, total, outer_item);
                                           return Ends(RunTree(statements, env), passed);
                                         });
    chain = {1, static_cast<std::uint8_t>(count > 0), passed};
    return passed;
  }

  // The turns of a range or a count, in a function of their own so that the rest of Do
  // leaves their registers alone.
  [[gnu::noinline]] Completion Numbers(Env& env, const NumberRange::Walk walk,
                                       ElementResult& chain) const {
    Completion passed = Completion::Normal;
    Value* slots = env.Slots;
    for (std::int64_t i = 0; i < walk.Count; ++i) {
      for (std::int32_t slot : reset) slots[slot] = Value::Unset();
      slots[first] = Value::Number(walk.Start + static_cast<double>(i) * walk.Step);
      if (at >= 0) slots[at] = Value::Number(static_cast<double>(i));
      if (Ends(RunTree(statements, env), passed)) break;
    }
    chain = {1, static_cast<std::uint8_t>(walk.Count > 0), passed};
    return passed;
  }

  const FastBlocks& blocks;
  const AttributePlan* in;
  const TreeExpr* source = nullptr;
  TreeList statements;
};

class ForTurnsOf final : public TreeTurns {
 public:
  ForTurnsOf(Tree& tree, const ElementPlan& element, Lex& level) : body_(tree, element, level) {}
  Completion Numbers(Env& env, const NumberRange::Walk& walk, ElementResult& chain) const override {
    return body_.Range(env, walk, chain);
  }
  Completion Walk(Env& env, const Value& source, ElementResult& chain) const override {
    return body_.Walk(env, source, chain);
  }
  Completion Turn(Env& env) const override { return RunTree(body_.statements, env); }

 private:
  ForBody body_;
};

struct ReturnBody {
  ReturnBody(Tree& tree, const ElementPlan& element, Lex& level)
      : value(element.ValueAttribute ? TreeCompile::Attribute(tree, element.ValueAttribute, level)
                                     : nullptr),
        slot(element.ValueAttribute ? TreeCompile::SlotOf(element.ValueAttribute->Expression, level)
                                    : -1) {}
  const Expr* Lead() const { return value; }
  Completion Do(Env& env, ElementResult& chain) const {
    // The value goes straight where the caller takes it: nothing the
    // script sees is there before the value is complete.
    Value& result = env.Result ? *env.Result : RunState::Current().Returned;
    // A variable in its slot, the commonest value of all, is read in place.
    if (slot >= 0 && !env.Slots[slot].IsUnset()) {
      // The variable's step, which the read in place passes by.
      value->Count();
      result = env.Slots[slot];
    } else if (value) {
      // A callee's error completion ends the return with it.
      if (value->Finish(env, result) == Completion::Error) [[unlikely]] {
        chain = {0, 0, Completion::Error};
        return Completion::Error;
      }
    } else {
      result = Value();
    }
    chain = {0, 0, Completion::Return};
    return Completion::Return;
  }
  // The return's own step and its variable's in one add (`steps`, which
  // holds both), the variable read in place, when it is in its slot and no
  // check is due: true when done.
  bool InPlace(Env& env, ElementResult& chain, Interpreter& owner, const StepCount& steps) const {
    if (slot < 0 || env.Slots[slot].IsUnset() || !owner.StepsClear(steps.N)) {
      return false;
    }
    (env.Result ? *env.Result : RunState::Current().Returned) = env.Slots[slot];
    chain = {0, 0, Completion::Return};
    return true;
  }
  const TreeExpr* value;
  std::int32_t slot;
};

// if test { return value }, the guard of most recursive functions, as one
// statement: the return counts its step and places its errors as its own
// statement would.
struct IfReturnBody {
  IfReturnBody(Tree& tree, const ElementPlan& element, Lex& level, const ElementPlan& leave)
      : blocks(tree.Blocks()),
        test(TreeCompile::Attribute(tree, element.Test, level)),
        fast(TreeCompile::SlotTestOf(element.Test->Expression, level)),
        leave(leave),
        reset(level.Child(element)->OwnSlots()),
        body(tree, leave, *level.Child(element)),
        steps(tree.Blocks().Leading(leave.Offset, body.Lead())) {}
  // Its shortcut counts the test itself.
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    bool taken;
    if (!Taken(env, taken)) [[unlikely]] {
      chain = {1, 0, Completion::Error};
      return Completion::Error;
    }
    if (!taken) {
      chain = {1, 0, Completion::Normal};
      return Completion::Normal;
    }
    return Leave(env, chain);
  }
  // The test's truth in `taken`: false when the test ended in an error completion (one that
  // Finishes, taken through Decide), the error waiting.
  bool Taken(Env& env, bool& taken) const {
    // The shortcut counts the test's three steps ($name, the constant, the comparison) in one;
    // when a check is due among them the test counts them node by node.
    if (fast.Slot >= 0 && fast.Holds(env.Slots, taken) && blocks.Owner().StepsClear(3)) {
      return true;
    }
    if (test->Finishes()) return test->Decide(env, taken);
    taken = test->Test(env);
    return true;
  }
  // The return, once the test held.
  Completion Leave(Env& env, ElementResult& chain) const {
    for (std::int32_t slot : reset) env.Slots[slot] = Value::Unset();
    Interpreter& owner = blocks.Owner();
    if (body.InPlace(env, chain, owner, steps)) return Completion::Return;
    steps.Add();
    try {
      return body.Do(env, chain);
    } catch (WendrilException& error) {
      Placement::Element(error, blocks.From(), leave.Offset);
      return TreeCompile::Raise(error);
    } catch (...) {
      Placement::AtElement(owner, blocks.From(), leave.Offset);
    }
  }
  const FastBlocks& blocks;
  const TreeExpr* test;
  TreeCompile::SlotTest fast;
  const ElementPlan& leave;
  std::vector<std::int32_t> reset;
  ReturnBody body;
  // The return's step and its value's first steps.
  StepCount steps;
};

// Guards that return early and the return that ends the list, the body of
// most recursive functions, as one statement: each part counts the step
// and places the errors its own statement would.
class ReturnChain final : public TreeStatement {
 public:
  struct Guard {
    const ElementPlan& Element;
    IfReturnBody Body;
  };
  ReturnChain(Tree& tree, std::span<const ElementPlan* const> guards, const ElementPlan& last,
              Lex& level)
      : blocks_(tree.Blocks()),
        last_(last),
        end_(tree, last, level),
        end_steps_(tree.Blocks().Leading(last.Offset, end_.Lead())) {
    guards_.reserve(guards.size());
    for (const ElementPlan* guard : guards) {
      guards_.push_back({*guard, IfReturnBody(tree, *guard, level, *guard->Children[0])});
    }
  }
  Completion Exec(Env& env, ElementResult& chain) const override {
    Interpreter& owner = blocks_.Owner();
    for (const Guard& guard : guards_) {
      const IfReturnBody& body = guard.Body;
      bool taken;
      // The if's step and its test's three in one add, when the test reads
      // its slot in place and no check is due among them.
      if (body.fast.Slot < 0 || !body.fast.Holds(env.Slots, taken) || !owner.StepsClear(4)) {
        owner.Step();
        try {
          if (!body.Taken(env, taken)) [[unlikely]]
            return Completion::Error;
        } catch (WendrilException& error) {
          Placement::Element(error, blocks_.From(), guard.Element.Offset);
          return TreeCompile::Raise(error);
        } catch (...) {
          Placement::AtElement(owner, blocks_.From(), guard.Element.Offset);
        }
      }
      if (!taken) {
        chain = {1, 0, Completion::Normal};
        continue;
      }
      // Leave places its errors at the return, and so gives them as completions.
      try {
        return body.Leave(env, chain);
      } catch (...) {
        Placement::AtElement(owner, blocks_.From(), guard.Element.Offset);
      }
    }
    if (end_.InPlace(env, chain, owner, end_steps_)) return Completion::Return;
    end_steps_.Add();
    try {
      return end_.Do(env, chain);
    } catch (WendrilException& error) {
      Placement::Element(error, blocks_.From(), last_.Offset);
      return TreeCompile::Raise(error);
    } catch (...) {
      Placement::AtElement(owner, blocks_.From(), last_.Offset);
    }
  }

 private:
  const FastBlocks& blocks_;
  std::vector<Guard> guards_;
  const ElementPlan& last_;
  ReturnBody end_;
  StepCount end_steps_;
};

struct LeaveBody {
  LeaveBody(const FastBlocks& blocks, const ElementPlan& element, Completion flow)
      : blocks(blocks), element(element), flow(flow) {}
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env&, ElementResult& chain) const {
    RunState& state = RunState::Current();
    state.SignalAt = &element;
    state.SignalModule = &blocks.From();
    chain = {0, 0, flow};
    return flow;
  }
  const FastBlocks& blocks;
  const ElementPlan& element;
  Completion flow;
};

// A guard: its failure block runs at a level of its own and must leave.
struct GuardBody {
  GuardBody(Tree& tree, const ElementPlan& element, Lex& level)
      : test(element.Test ? TreeCompile::Attribute(tree, element.Test, level) : nullptr),
        body(TreeCompile::BlockOf(tree, element, level)) {}
  const Expr* Lead() const { return test; }
  Completion Do(Env& env, ElementResult& chain) const {
    chain = {};
    if (test && test->Test(env)) return Completion::Normal;
    const Completion flow = body.Run(env);
    if (flow == Completion::Normal) FastBlocks::GuardFellThrough();
    chain.Flow = flow;
    return flow;
  }
  const TreeExpr* test;
  TreeCompile::Body body;
};

// A match (MatchArms.h).
struct MatchBody {
  MatchBody(Tree& tree, const ElementPlan& element, Lex& level)
      : subject(TreeCompile::Attribute(tree, element.Attribute(u"value"), level)),
        arms(
            element, level,
            [&](const ExprPlan& node, Lex& at) { return TreeCompile::Expression(tree, node, at); },
            [&](const AttributePlan* when, Lex& at) {
              return TreeCompile::Attribute(tree, when, at);
            },
            [&](const ElementPlan& arm, Lex& at) { return TreeCompile::BlockOf(tree, arm, at); }) {}
  const Expr* Lead() const { return subject; }
  Completion Do(Env& env, ElementResult& chain) const {
    const Value given = subject->Eval(env);
    chain = {};
    const auto* arm = arms.Take(env, given);
    if (!arm) return Completion::Normal;
    chain.Flow = arm->Body.Run(env);
    return chain.Flow;
  }
  const TreeExpr* subject;
  MatchArms<TreeCompile::Body> arms;
};

// A try: its body is built at a level of its own, its clauses at theirs. An error of the body,
// thrown or as a completion, goes to the clauses, whose own errors (a rethrow) come as
// completions too; finally runs however the body or a clause ended, an error waiting meanwhile.
struct TryBody {
  TryBody(Tree& tree, const ElementPlan& element, Lex& level)
      : blocks(tree.Blocks()),
        element(element),
        clauses(tree.Blocks(), element, level, [&tree](const StatementList& children, Lex& inside) {
          return TreeCompile::Statements(tree, children, inside);
        }) {
    StatementList body;
    Lex& inside = FastBlocks::TryParts(element, level, body, reset);
    statements = TreeCompile::Statements(tree, body, inside);
  }
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    Completion flow = Completion::Normal;
    try {
      for (std::int32_t slot : reset) env.Slots[slot] = Value::Unset();
      flow = RunTree(statements, env);
    } catch (WendrilException& error) {
      flow = TreeCompile::Raise(error);
    } catch (...) {
      // A signal (exit, an abort): finally still runs, and may take its place.
      chain = {0, 0, Signalled(env)};
      return chain.Flow;
    }
    if (flow == Completion::Error) [[unlikely]] {
      WendrilException error = TreeCompile::Raised();
      try {
        // One that none takes goes on placed, at the try when nothing inside placed it.
        if (!clauses.Catch(env, error, flow)) {
          Placement::Element(error, blocks.From(), element.Offset);
          flow = TreeCompile::Raise(error);
        }
      } catch (WendrilException& raised) {
        Placement::Element(raised, blocks.From(), element.Offset);
        flow = TreeCompile::Raise(raised);
      } catch (...) {
        chain = {0, 0, Signalled(env)};
        return chain.Flow;
      }
    }
    if (clauses.HasFinally()) flow = Finally(env, flow);
    chain = {0, 0, flow};
    return flow;
  }
  // Finally over a flow: its own flow when it doesn't end normally, else the flow with its
  // error (if any) raised again.
  Completion Finally(Env& env, Completion flow) const {
    std::optional<WendrilException> waiting;
    if (flow == Completion::Error) waiting.emplace(TreeCompile::Raised());
    const Completion after = clauses.Finally(env);
    if (after != Completion::Normal) return after;
    return waiting ? TreeCompile::Raise(*waiting) : flow;
  }
  // Inside a catch of a signal: finally, then the signal again unless finally left otherwise.
  Completion Signalled(Env& env) const {
    if (!clauses.HasFinally()) throw;
    std::exception_ptr pending = std::current_exception();
    const Completion after = clauses.Finally(env);
    if (after == Completion::Normal) std::rethrow_exception(pending);
    return after;
  }
  FastBlocks& blocks;
  const ElementPlan& element;
  TryClauses<TreeList, RunTree> clauses;
  std::vector<std::int32_t> reset;
  TreeList statements;
};

// A throw: its error is made as the interpreter's run of the element makes it (its step, then
// the error over a snapshot of the slots) and leaves as the tree's error completion. A timed run
// keeps the element's own entry: the interpreter runs it.
class ThrowStatement final : public TreeStatement {
 public:
  ThrowStatement(Tree& tree, const ElementPlan& element, Lex& level)
      : blocks_(tree.Blocks()),
        element_(element),
        visible_(level.VisibleFor(element)),
        interpreted_(tree.Blocks().Interpreted(element, &level)) {}
  Completion Exec(Env& env, ElementResult& chain) const override {
    if (TimingRecorder::Current()) [[unlikely]] {
      chain = interpreted_->Run(env, chain);
      return chain.Flow;
    }
    Interpreter& owner = blocks_.Owner();
    owner.Step();
    chain = {0, 0, Completion::Error};
    try {
      ScopeRef scope = FastBlocks::Materialize(env, visible_);
      ElementRun run(owner, blocks_.From(), element_, *scope, chain);
      return TreeCompile::Raise(CoreHandlers::Thrown(run));
    } catch (WendrilException& error) {
      Placement::Element(error, blocks_.From(), element_.Offset);
      return TreeCompile::Raise(error);
    } catch (...) {
      Placement::AtElement(owner, blocks_.From(), element_.Offset);
    }
  }

 private:
  FastBlocks& blocks_;
  const ElementPlan& element_;
  SlotNames visible_;
  const Statement* interpreted_;
};

// An action of a statement whose value may end in a callee's error completion: `Act` gives it
// back to the statement rather than throwing it (`Eval` throws it on, for other callers).
class TreeAction : public Expr {
 public:
  virtual Completion Act(Env& env) const = 0;
  // Whether Act may give one.
  bool Acts() const { return acts_; }

 protected:
  bool acts_ = false;
};

// $name = value and $name op= value into a slot that holds the variable,
// without leaving the tree; any other case is the region's action, which
// evaluates the value itself.
class SlotAssign final : public TreeAction {
 public:
  SlotAssign(Tree& tree, const ExprPlan& assign, Lex& level, bool declaring, const Expr* general)
      : blocks_(tree.Blocks()),
        assign_(assign),
        value_(TreeCompile::Expression(tree, *assign.B, level)),
        plain_value_(TreeCompile::Unwrapped(value_)),
        general_(general),
        store_(assign.PlainStore ? dynamic_cast<const ValueStore*>(general) : nullptr),
        plain_(assign.PlainStore),
        op_(assign.Binary),
        candidates_(level.Candidates(assign.A->Name)),
        name_(assign.A->Name),
        own_(declaring && assign.PlainStore ? level.Own(assign.A->Name) : -1) {
    acts_ = value_->Finishes();
  }
  // A compound assignment is a node of its own, counted with its value's first steps; a plain
  // store evaluates its value alone.
  const Expr* First() const override { return plain_ ? nullptr : value_; }
  Value Eval(Env& env) const override {
    Value* cell = Cell(env);
    if (!cell) {
      // The tree's value, then the region's store: to an outer variable, or declared.
      if (store_) {
        Put(env, plain_value_->Eval(env));
        return Value();
      }
      return general_->Eval(env);
    }
    Count();
    if (plain_) {
      *cell = plain_value_->Eval(env);
      return Value();
    }
    try {
      double number = 0;
      Value value;
      const bool plain = value_->Num(env, number, value);
      if (double r;
          plain && cell->IsNumber() && PlainNumbers::Arithmetic(op_, cell->AsNumber(), number, r)) {
        *cell = Value::Number(r);
        return Value();
      }
      if (plain) value = Value::Number(number);
      Update(cell, value);
      return Value();
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
  }
  // As Eval, the value taken through Finish.
  Completion Act(Env& env) const override {
    if (!acts_) {
      Eval(env);
      return Completion::Normal;
    }
    Value* cell = Cell(env);
    Value value;
    if (!cell) {
      if (!store_) {
        general_->Eval(env);
        return Completion::Normal;
      }
      if (value_->Finish(env, value) == Completion::Error) [[unlikely]]
        return Completion::Error;
      Put(env, std::move(value));
      return Completion::Normal;
    }
    Count();
    if (plain_) {
      if (value_->Finish(env, value) == Completion::Error) [[unlikely]]
        return Completion::Error;
      *cell = std::move(value);
      return Completion::Normal;
    }
    try {
      if (value_->Finish(env, value) == Completion::Error) [[unlikely]]
        return Completion::Error;
      if (double r; value.IsNumber() && cell->IsNumber() &&
                    PlainNumbers::Arithmetic(op_, cell->AsNumber(), value.AsNumber(), r)) {
        *cell = Value::Number(r);
        return Completion::Normal;
      }
      Update(cell, value);
      return Completion::Normal;
    } catch (...) {
      Placement::AtNode(assign_, &blocks_.From());
    }
  }

 private:
  // The slot that holds the variable, or null.
  [[gnu::always_inline]] Value* Cell(Env& env) const {
    if (own_ >= 0) return &env.Slots[own_];
    for (std::int32_t slot : candidates_) {
      if (!env.Slots[slot].IsUnset()) return &env.Slots[slot];
    }
    return nullptr;
  }
  // A plain store's value where no slot holds the variable yet; in line, as it was before
  // Act shared it.
  [[gnu::always_inline]] void Put(Env& env, Value&& value) const {
    if (const std::int32_t fresh = store_->FreshSlot(); fresh >= 0 && Unheld(env)) {
      env.Slots[fresh] = std::move(value);
    } else {
      store_->Store(env, std::move(value));
    }
  }
  // A compound assignment past the plain numbers.
  void Update(Value* cell, const Value& value) const {
    if (assign_.AssignsBack) {
      // Read as a copy, so that the update may grow the value the slot alone holds.
      const Value current = *cell;
      *cell = blocks_.Owner().CombineBack(assign_, current, value, cell, blocks_.Context());
      return;
    }
    *cell = blocks_.Owner().Combine(assign_, *cell, value, blocks_.Context());
  }

  const FastBlocks& blocks_;
  const ExprPlan& assign_;
  const TreeExpr* value_;
  // value_, or the region's expression it wraps, for a plain store.
  const Expr* plain_value_;
  const Expr* general_;
  const ValueStore* store_;
  bool plain_;
  BinOp op_;
  // Whether a first store finds the name neither in a slot nor in the scopes (where it would
  // change that variable), as the region's store would look; single-threaded only. Once the
  // scopes held it (a method's field, say), the region's store looks alone from then on. Most
  // often no scope has the name's bit, and that is all it reads.
  [[gnu::always_inline]] bool Unheld(Env& env) const {
    if (outer_.load(std::memory_order_relaxed)) return false;
    for (std::int32_t slot : candidates_) {
      if (!env.Slots[slot].IsUnset()) return false;
    }
    if (blocks_.Owner().ThreadedFlag()->load(std::memory_order_relaxed)) return false;
    return env.In.HeldNowhere(name_) || Unfound(env);
  }
  [[gnu::noinline]] bool Unfound(Env& env) const {
    bool plain = false;
    if (!env.In.SlotHinted(name_, assign_.A->SlotHint, plain)) return true;
    outer_.store(true, std::memory_order_relaxed);
    return false;
  }

  std::vector<std::int32_t> candidates_;
  // The target's name, read here rather than in its plan.
  NameId name_;
  std::int32_t own_;
  mutable std::atomic<bool> outer_{false};
};

// A store the region's node makes (a top-level variable, an outer one) of a tree value that
// finishes: the value through Finish, then the node's store.
class StoreAction final : public TreeAction {
 public:
  StoreAction(const FastBlocks& blocks, const ExprPlan& assign, const ValueStore& store,
              const TreeExpr& value)
      : blocks_(blocks), assign_(assign), store_(store), value_(value) {
    acts_ = true;
  }
  Value Eval(Env& env) const override { return store_.Eval(env); }
  Completion Act(Env& env) const override {
    if (store_.Updates()) store_.Count();
    Value value;
    try {
      if (value_.Finish(env, value) == Completion::Error) [[unlikely]]
        return Completion::Error;
    } catch (...) {
      if (store_.Updates()) Placement::AtNode(assign_, &blocks_.From());
      throw;
    }
    store_.Store(env, std::move(value));
    return Completion::Normal;
  }

 private:
  const FastBlocks& blocks_;
  const ExprPlan& assign_;
  const ValueStore& store_;
  const TreeExpr& value_;
};

struct ContentBody {
  explicit ContentBody(std::vector<const Expr*> actions) : actions(std::move(actions)) {}
  // A slot store counts only once it found its slot.
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    for (const Expr* action : actions) action->Eval(env);
    chain = {};
    return Completion::Normal;
  }
  std::vector<const Expr*> actions;
};

// A content of one statement whose value may end in a callee's error completion: the
// statement ends with it.
struct ActBody {
  explicit ActBody(const TreeAction* action) : action(action) {}
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    const Completion flow = action->Act(env);
    chain = {0, 0, flow};
    return flow;
  }
  const TreeAction* action;
};

// A call (or a value over one) as the statement: its error completion ends the statement.
struct FinishBody {
  explicit FinishBody(const TreeExpr* value) : value(value) {}
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    Value scratch;
    const Completion flow = value->Finish(env, scratch);
    chain = {0, 0, flow};
    return flow;
  }
  const TreeExpr* value;
};

// A content of one statement, the commonest: run without the loop.
struct ActionBody {
  explicit ActionBody(const Expr* action) : action(action) {}
  // As ContentBody's.
  const Expr* Lead() const { return nullptr; }
  Completion Do(Env& env, ElementResult& chain) const {
    action->Eval(env);
    chain = {};
    return Completion::Normal;
  }
  const Expr* action;
};

// do, and let or set without a name: the content's statements in order;
// null when the element is to be the region's.
const TreeStatement* Content(Tree& tree, const ElementPlan& element, Lex& level, bool declaring) {
  FastBlocks& blocks = tree.Blocks();
  if (element.Name != u"do" && (element.Attribute(u"type") || element.Attribute(u"const"))) {
    return nullptr;
  }
  if (element.ContentStatements.empty() && element.Name != u"do") return nullptr;
  std::vector<const Expr*> actions;
  // The last action whose value may end in a callee's error completion, for a content of one.
  const TreeAction* acting = nullptr;
  const TreeExpr* finishing = nullptr;
  bool typed = false;
  // Values stored elsewhere than in a slot (the top scope's variables, members, items) are the
  // tree's too; the region's action stores them.
  struct TreeValues final : FastBlocks::ValueCompiler {
    TreeValues(Tree& tree, Lex& level) : tree(tree), level(level) {}
    const Expr* Value(const ExprPlan& node) const override {
      return TreeCompile::Expression(tree, node, level);
    }
    Tree& tree;
    Lex& level;
  } values(tree, level);
  for (const ExprPlan* statement : element.ContentStatements) {
    const bool assigns = statement->Op == ExprOp::Assign && statement->A && statement->B;
    const ExprOp target = assigns ? statement->A->Op : ExprOp::Invalid;
    const bool slotted = (target == ExprOp::Variable || target == ExprOp::Identifier) &&
                         !level.Candidates(statement->A->Name).empty();
    const Expr* general =
        blocks.Action(*statement, &level, declaring, assigns && !slotted ? &values : nullptr);
    if (!general) return nullptr;
    if (!assigns) {
      const TreeExpr* action = TreeCompile::Expression(tree, *statement, level);
      // A call the tree makes itself (a record's own method entered directly) is worth the
      // statement; a region expression alone is what the region's statement runs anyway.
      typed |= !TreeCompile::IsWrapped(action);
      actions.push_back(action);
      if (action->Finishes()) finishing = action;
      continue;
    }
    if (slotted) {
      const std::int32_t place = blocks.Place();
      if (!statement->PlainStore) blocks.SetPlace(statement->Offset);
      const auto* assign = blocks.Make<SlotAssign>(tree, *statement, level, declaring, general);
      blocks.SetPlace(place);
      if (!statement->PlainStore) blocks.Counted(assign, place);
      actions.push_back(assign);
      if (assign->Acts()) acting = assign;
    } else {
      // A method's receiver stores its fields its own way (ValueStore::Store doesn't).
      const auto* store = dynamic_cast<const ValueStore*>(general);
      const auto* value = store ? dynamic_cast<const TreeExpr*>(store->Stored()) : nullptr;
      // Only over a call: an operator's own error there is rare enough to leave to the
      // region's store, which keeps its update in line.
      if (value && value->Calls() && !level.Owner().Receiver) {
        const auto* assign = blocks.Make<StoreAction>(blocks, *statement, *store, *value);
        actions.push_back(assign);
        acting = assign;
      } else {
        actions.push_back(general);
      }
    }
    typed = true;
  }
  // Without a slot assignment or a tree expression the region's statement does the same.
  if (!typed) return nullptr;
  if (actions.size() == 1) {
    if (acting) return blocks.Make<Guarded<ActBody>>(blocks, element, acting);
    if (finishing) return blocks.Make<Guarded<FinishBody>>(blocks, element, finishing);
    return blocks.Make<Guarded<ActionBody>>(blocks, element, actions[0]);
  }
  return blocks.Make<Guarded<ContentBody>>(blocks, element, std::move(actions));
}

// A made statement as the statement it is.
template <class Made, class... Args>
const TreeStatement* Make(FastBlocks& blocks, Args&&... args) {
  return blocks.Make<Made>(blocks, std::forward<Args>(args)...);
}

// An if or an elif, its test taken through Decide when it may end in an error completion.
const TreeStatement* If(Tree& tree, const ElementPlan& element, Lex& level,
                        const Statement* misplaced) {
  FastBlocks& blocks = tree.Blocks();
  const TreeExpr* test = TestOf(tree, element, level);
  if (test && test->Finishes()) {
    return Make<Guarded<IfBody<true>>>(blocks, element, tree, element, level, misplaced, test);
  }
  return Make<Guarded<IfBody<false>>>(blocks, element, tree, element, level, misplaced, test);
}

const TreeStatement* Core(Tree& tree, const ElementPlan& element, Lex& level) {
  FastBlocks& blocks = tree.Blocks();
  const std::u16string_view name = element.Name;
  if (name == u"do") return Content(tree, element, level, false);
  if (name == u"let" || name == u"set") {
    if (element.Attribute(u"name")) return nullptr;
    return Content(tree, element, level, name == u"let");
  }
  if (name == u"if") {
    if (const ElementPlan* leave = LoneReturn(element, level)) {
      return blocks.Make<Guarded<IfReturnBody>>(blocks, element, tree, element, level, *leave);
    }
    return If(tree, element, level, nullptr);
  }
  if (name == u"elif") return If(tree, element, level, blocks.Interpreted(element, &level));
  if (name == u"else") {
    return blocks.Make<Guarded<ElseBody>>(blocks, element, tree, element, level,
                                          blocks.Interpreted(element, &level));
  }
  if (name == u"while" || name == u"for") {
    if (FastLoopPlanner planner = TreeCompile::LoopPlanner()) {
      if (const TreeStatement* fast = planner(tree, element, level)) return fast;
    }
    if (name == u"for") return blocks.Make<Guarded<ForBody>>(blocks, element, tree, element, level);
    ++tree.Loops;
    const TreeExpr* test = TestOf(tree, element, level);
    const TreeStatement* out =
        test && test->Finishes()
            ? Make<Guarded<WhileBody<true>>>(blocks, element, tree, element, level, test)
            : Make<Guarded<WhileBody<false>>>(blocks, element, tree, element, level, test);
    --tree.Loops;
    return out;
  }
  if (name == u"return") {
    return blocks.Make<Guarded<ReturnBody>>(blocks, element, tree, element, level);
  }
  if (name == u"guard") {
    return blocks.Make<Guarded<GuardBody>>(blocks, element, tree, element, level);
  }
  if (name == u"match") {
    return blocks.Make<Guarded<MatchBody>>(blocks, element, tree, element, level);
  }
  if (name == u"try") {
    return blocks.Make<Guarded<TryBody>>(blocks, element, tree, element, level);
  }
  if (name == u"throw") return blocks.Make<ThrowStatement>(tree, element, level);
  if (name == u"break") {
    return blocks.Make<Guarded<LeaveBody>>(blocks, element, blocks, element, Completion::Break);
  }
  if (name == u"continue") {
    return blocks.Make<Guarded<LeaveBody>>(blocks, element, blocks, element, Completion::Continue);
  }
  return nullptr;
}

// A list of guards, each `if test { return value }`, and a return: one
// statement; null for any other list.
const TreeStatement* Returns(Tree& tree, const StatementList& body, Lex& level) {
  if (body.size() < 2) return nullptr;
  const ElementPlan& last = *body.back();
  if (last.Name != u"return" || !IsCore(last)) return nullptr;
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    const ElementPlan& element = *body[i];
    if (element.Name != u"if" || !IsCore(element) || !LoneReturn(element, level)) return nullptr;
  }
  try {
    const StatementList::value_type* first = body.data();
    const TreeStatement* out = tree.Blocks().Make<ReturnChain>(
        tree, std::span<const ElementPlan* const>(first, body.size() - 1), last, level);
    tree.Built += static_cast<std::int32_t>(body.size());
    return out;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

namespace TreeCompile {

bool IsCore(const ElementPlan& element) {
  return element.Handler && element.Definition &&
         element.Definition->Info.Package == u"Wendril.Core";
}

const ElementPlan* LoneReturn(const ElementPlan& element, Lex& level) {
  if (!element.Test || element.Children.size() != 1 || !level.Child(element)) return nullptr;
  const ElementPlan& only = *element.Children[0];
  if (only.Name != u"return" || !IsCore(only)) return nullptr;
  return &only;
}

TreeList Statements(Tree& tree, const StatementList& body, Lex& level) {
  TreeList out;
  if (const TreeStatement* chain = Returns(tree, body, level)) {
    out.push_back(chain);
    return out;
  }
  out.reserve(body.size());
  if (level.Scoped()) {
    // A script's top level: what the region tier passes over or runs over
    // the top scope stays so, and an element that would spoil the tree runs
    // as a scope block's statement there.
    FastBlocks& blocks = tree.Blocks();
    Region& region = level.Owner();
    for (const ElementPlan* element : body) {
      if (region.Skipped.count(element) || region.Interpreted.count(element)) {
        out.push_back(blocks.Make<GeneralStatement>(blocks.TopStatement(*element, level)));
        continue;
      }
      const bool refused = region.Refused;
      const std::int32_t built = tree.Built;
      region.Refused = false;
      const TreeStatement* statement = Statement(tree, *element, level);
      if (region.Refused) {
        statement = blocks.Make<GeneralStatement>(blocks.CompileStatement(*element, nullptr));
        tree.Built = built;
      }
      region.Refused = refused;
      out.push_back(statement);
    }
    return out;
  }
  for (const ElementPlan* element : body) out.push_back(Statement(tree, *element, level));
  return out;
}

const TreeStatement* Statement(Tree& tree, const ElementPlan& element, Lex& level) {
  FastBlocks& blocks = tree.Blocks();
  if (IsCore(element)) {
    const std::int32_t loops = tree.Loops;
    try {
      if (const TreeStatement* out = Core(tree, element, level)) {
        ++tree.Built;
        return out;
      }
    } catch (...) {
      // What the tree can't build is the region's statement.
      tree.Loops = loops;
    }
  }
  return blocks.Make<GeneralStatement>(blocks.CompileStatement(element, &level));
}

const TreeTurns* ForTurns(Tree& tree, const ElementPlan& element, Lex& level) {
  const std::int32_t loops = tree.Loops;
  try {
    return tree.Blocks().Make<ForTurnsOf>(tree, element, level);
  } catch (...) {
    // The fast loop serves every walk.
    tree.Loops = loops;
    return nullptr;
  }
}

const TreeWhileTurns* WhileTurns(Tree& tree, const ElementPlan& element, Lex& level) {
  const std::int32_t loops = tree.Loops;
  try {
    ++tree.Loops;
    const TreeWhileTurns* out = tree.Blocks().Make<WhileTurnsOf>(tree, element, level);
    tree.Loops = loops;
    return out;
  } catch (...) {
    // The fast loop serves every turn.
    tree.Loops = loops;
    return nullptr;
  }
}

Body BlockOf(Tree& tree, const ElementPlan& element, Lex& level) {
  Lex* child = level.Child(element);
  if (!child) throw std::logic_error("A block the region didn't see.");
  Body body;
  body.Reset = child->OwnSlots();
  body.Statements = Statements(tree, element.Children, *child);
  return body;
}

}  // namespace TreeCompile

}  // namespace Wendril::Core
