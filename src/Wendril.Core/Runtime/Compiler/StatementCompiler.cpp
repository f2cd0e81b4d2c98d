// Statements: the core elements a body holds most get compiled forms that
// behave as their handlers do (the same truthiness, loop variables, chain
// state and errors); every other element runs in the interpreter. Each
// compiled statement counts one step and locates its errors at its element.
#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/LoopSource.h"
#include "Wendril.Core/Runtime/Compiler/MatchArms.h"
#include "Wendril.Core/Runtime/Compiler/TryClauses.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"
#include "Wendril.Core/Runtime/Interpreter/DotMembers.h"
#include "Wendril.Core/Runtime/Interpreter/MatchCase.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

using LoopSource::Ends;
using LoopSource::ForSlots;
using LoopSource::LoopMap;
using LoopSource::Truth;
using LoopSource::WalkSource;

bool IsCore(const ElementPlan& element) {
  return element.Handler && element.Definition &&
         element.Definition->Info.Package == u"Wendril.Core";
}

// A statement with the interpreter's step and error handling around it.
template <class Body>
class Guarded final : public Statement {
 public:
  template <class... Args>
  Guarded(FastBlocks& blocks, const ElementPlan& element, Args&&... args)
      : blocks_(blocks),
        element_(element),
        body_(std::forward<Args>(args)...),
        steps_(blocks.Leading(element.Offset, body_.Lead())) {}
  ElementResult Run(Env& env, ElementResult previous) const override {
    steps_.Add();
    try {
      return body_.Do(env, previous);
    } catch (WendrilException& error) {
      Placement::Raise(error, blocks_.From(), element_.Offset);
    } catch (...) {
      Placement::AtElement(blocks_.Owner(), blocks_.From(), element_.Offset);
    }
    return Placement::Raised();
  }

 private:
  const FastBlocks& blocks_;
  const ElementPlan& element_;
  Body body_;
  // The element's step and those its first expression counts straight after it.
  StepCount steps_;
};

// An element the interpreter runs: over the env's scope, or over a
// snapshot of the slots in a region. Its error comes placed, as an error completion.
class InterpretedStatement final : public Statement {
 public:
  InterpretedStatement(const FastBlocks& blocks, const ElementPlan& element, SlotNames visible,
                       bool region)
      : blocks_(blocks), element_(element), visible_(std::move(visible)), region_(region) {}
  ElementResult Run(Env& env, ElementResult previous) const override {
    if (!region_) return blocks_.Owner().RunElement(element_, *env.In, blocks_.From(), previous);
    ScopeRef scope = FastBlocks::Materialize(env, visible_);
    return blocks_.Owner().RunElement(element_, *scope, blocks_.From(), previous);
  }

 private:
  const FastBlocks& blocks_;
  const ElementPlan& element_;
  SlotNames visible_;
  bool region_;
};

// The block of an if, elif, else or while. In a region its statements are
// compiled at the block's level, whose slots start unset on every entry;
// in a scope block the interpreter runs it (compiled when it can be) in a
// new scope when it declares anything.
class Block {
 public:
  Block(FastBlocks& blocks, const ElementPlan& element, Lex* level)
      : blocks_(blocks), children_(&element.Children) {
    if (!level) return;
    Lex* child = level->Child(element);
    if (!child) throw std::logic_error("A block the region didn't see.");
    region_ = true;
    reset_ = child->OwnSlots();
    statements_ = blocks.CompileList(element.Children, child);
  }
  Completion Run(Env& env) const {
    if (region_) {
      for (std::int32_t slot : reset_) env.Slots[slot] = Value::Unset();
      return RunStatements(statements_, env);
    }
    if (!children_->Declares) return RunIn(*env.In);
    ScopeRef scope = Scope::Child(env.In);
    return RunIn(*scope);
  }
  // A loop body: one scope for every turn when nothing in it declares a
  // name or makes a closure, else a fresh one per turn.
  Completion RunTurn(Env& env) const {
    if (region_) return Run(env);
    if (!children_->Declares && !children_->Captures) return RunIn(*env.In);
    ScopeRef scope = Scope::Child(env.In);
    return RunIn(*scope);
  }

 private:
  // The children's own compiled block, else the interpreter.
  Completion RunIn(Scope& scope) const {
    if (const CompiledBlock* block = blocks_.Get(*children_, true)) return block->Run(scope);
    return blocks_.Owner().ExecuteNodes(*children_, scope, blocks_.From(), true);
  }

  FastBlocks& blocks_;
  const StatementList* children_;
  bool region_ = false;
  std::vector<std::int32_t> reset_;
  std::vector<const Statement*> statements_;
};

// The truth of an if's or a while's test, built before its body. `Finishes`: its value may end
// in an error completion (Expr::Finishes: a callee's, an operator's or a member read's own), so
// it is taken through Finish and that completion left in `flow`.
template <bool Finishes>
[[gnu::always_inline]] inline bool Holds(const Expr* test, Env& env, Completion& flow) {
  if (!test) return false;
  if constexpr (!Finishes) return Truth(test->Eval(env));
  Value value;
  if (test->Finish(env, value) == Completion::Error) [[unlikely]] {
    flow = Completion::Error;
    return false;
  }
  return Truth(value);
}

template <bool Finishes>
struct IfBody {
  IfBody(FastBlocks& blocks, const ElementPlan& element, Lex* level, const Statement* misplaced,
         const Expr* test)
      : test(test), body(blocks, element, level), misplaced(misplaced) {}
  // An elif may end without its test.
  const Expr* Lead() const { return misplaced ? nullptr : test; }
  ElementResult Do(Env& env, ElementResult previous) const {
    // An elif must follow an if or elif; the interpreter reports it.
    if (misplaced) {
      if (!previous.Chain) return misplaced->Run(env, previous);
      if (previous.Taken) return {1, 1, Completion::Normal};
    }
    Completion flow = Completion::Normal;
    const bool taken = Holds<Finishes>(test, env, flow);
    if (taken) flow = body.Run(env);
    return {1, static_cast<std::uint8_t>(taken), flow};
  }
  const Expr* test;
  Block body;
  const Statement* misplaced;
};

struct ElseBody {
  ElseBody(FastBlocks& blocks, const ElementPlan& element, Lex* level, const Statement* misplaced)
      : body(blocks, element, level), misplaced(misplaced) {}
  const Expr* Lead() const { return nullptr; }
  ElementResult Do(Env& env, ElementResult previous) const {
    if (!previous.Chain) return misplaced->Run(env, previous);
    if (previous.Taken) return {};
    return {0, 0, body.Run(env)};
  }
  Block body;
  const Statement* misplaced;
};

template <bool Finishes>
struct WhileBody {
  WhileBody(FastBlocks& blocks, const ElementPlan& element, Lex* level, const Expr* test)
      : owner(blocks.Owner()),
        test(test),
        body(blocks, element, level),
        fast(level ? FastLoop::Make(blocks, element, level) : nullptr) {}
  // Its test runs again each turn.
  const Expr* Lead() const { return nullptr; }
  ElementResult Do(Env& env, ElementResult) const {
    Completion passed = Completion::Normal;
    if (fast && fast->RunWhile(env, passed)) return {0, 0, passed};
    while (true) {
      // The test counts its steps, as the interpreter's evaluation of it does.
      if (!Holds<Finishes>(test, env, passed)) break;
      if (Ends(body.RunTurn(env), passed)) break;
    }
    return {0, 0, passed};
  }
  Interpreter& owner;
  const Expr* test;
  Block body;
  const FastLoop* fast;
};

// A for loop in a region: its names are slots of the body's level.
struct ForBody : ForSlots {
  ForBody(FastBlocks& blocks, const ElementPlan& element, Lex* level)
      : blocks(blocks), in(element.Attribute(u"in")) {
    Lex* child = level->Child(element);
    if (!child || !in) throw std::logic_error("A loop the region didn't see.");
    source = blocks.Attribute(in, level);
    Own(element, *child, *level);
    statements = blocks.CompileList(element.Children, child);
    fast = FastLoop::Make(blocks, element, level);
  }
  const Expr* Lead() const { return source; }

  ElementResult Do(Env& env, ElementResult) const {
    Completion passed = Completion::Normal;
    std::size_t total = 0;
    NumberRange::Walk numbers;
    Value source_value;
    if (source->Walk(env, numbers, source_value)) {
      if (fast && numbers.Count > FastLoop::kShortWalk &&
          fast->RunRange(env, numbers, passed, total)) {
        return {1, static_cast<std::uint8_t>(total > 0), passed};
      }
      source_value = LoopSource::RangeOf(numbers);
    } else {
      source_value = Values::Unwrap(source_value);
      if (fast && fast->RunFor(env, source_value, passed, total)) {
        return {1, static_cast<std::uint8_t>(total > 0), passed};
      }
    }
    Value* slots = env.Slots;
    const Value outer_item = OuterItem(env);
    const std::size_t count = WalkSource(source_value, second >= 0, blocks, in, total,
                                         [&](const Value& key, const Value& item, std::size_t i) {
                                           Turn(slots, key, item, i, total, outer_item);
                                           return Ends(RunStatements(statements, env), passed);
                                         });
    return {1, static_cast<std::uint8_t>(count > 0), passed};
  }

  const FastBlocks& blocks;
  const AttributePlan* in;
  const Expr* source = nullptr;
  std::vector<const Statement*> statements;
  const FastLoop* fast = nullptr;
};

// A for loop over named scopes, as its handler runs it: each turn's names
// in a scope of their own (one scope for every turn when the body declares
// nothing and makes no closure), the body as its compiled block.
struct ScopeForBody {
  ScopeForBody(FastBlocks& blocks, const ElementPlan& element)
      : blocks(blocks), element(element), in(element.Attribute(u"in")) {
    if (!in) throw std::logic_error("a loop without a source");
    source = blocks.Attribute(in, nullptr);
    names = LoopNames::Each(element);
    if (names.empty() || names.size() > 2) throw std::logic_error("loop names");
    position = LoopNames::At(element);
    const bool two = names.size() == 2;
    distinct = !(two && names[0] == names[1]) &&
               !(position && (*position == names[0] || (two && *position == names[1])));
    const StatementList& body = element.Children;
    // One scope serves every turn: the fast loop keeps to it.
    if (!two && !position && !body.ReadsLoop && !body.Declares && !body.Captures) {
      fast = FastLoop::Make(blocks, element, nullptr);
    }
  }
  const Expr* Lead() const { return source; }

  ElementResult Do(Env& env, ElementResult) const {
    const Value source_value = Values::Unwrap(source->Eval(env));
    if (fast) {
      Completion passed = Completion::Normal;
      std::size_t total = 0;
      if (fast->RunFor(env, source_value, passed, total)) {
        return {1, static_cast<std::uint8_t>(total > 0), passed};
      }
    }
    const StatementList& body = element.Children;
    const CompiledBlock* block = blocks.Get(body, true);
    Interpreter& interpreter = blocks.Owner();
    Module& module = blocks.From();
    auto run = [&](Scope& scope) {
      return block ? block->Run(scope) : interpreter.ExecuteNodes(body, scope, module, true);
    };
    static const NameId kLoop = Names::Intern(u"loop");
    const bool two = names.size() == 2;
    const bool reuse = !body.Declares && !body.Captures;
    ScopeRef shared;
    Value* slots[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    Completion passed = Completion::Normal;
    const Value outer_item = body.ReadsDot && env.In ? DotMembers::Visible(*env.In) : Value();
    std::size_t total = 0;
    const std::size_t count = WalkSource(
        source_value, two, blocks, in, total,
        [&](const Value& key, const Value& item, std::size_t i) {
          if (reuse && shared) {
            if (two) {
              *slots[0] = key;
              *slots[1] = item;
            } else {
              *slots[0] = item;
            }
            if (position) *slots[2] = Value::Number(static_cast<double>(i));
            if (body.ReadsLoop) *slots[3] = LoopMap(i, total);
            if (body.ReadsDot) *slots[4] = DotMembers::LoopItem(item, outer_item);
            return Ends(run(*shared), passed);
          }
          ScopeRef scope = Scope::Child(env.In);
          // A name written twice holds what was declared last: the item, then the position.
          if (two && names[0] != names[1]) scope->DeclareFresh(names[0], key);
          scope->DeclareFresh(names[two ? 1 : 0], item);
          if (position) scope->Declare(*position, Value::Number(static_cast<double>(i)));
          if (body.ReadsLoop) scope->Declare(kLoop, LoopMap(i, total));
          if (body.ReadsDot) {
            scope->Declare(DotMembers::LoopItemName(), DotMembers::LoopItem(item, outer_item));
          }
          if (reuse && distinct) {
            shared = scope;
            slots[0] = scope->OwnSlot(names[0]);
            if (two) slots[1] = scope->OwnSlot(names[1]);
            if (position) slots[2] = scope->OwnSlot(*position);
            if (body.ReadsLoop) slots[3] = scope->OwnSlot(kLoop);
            if (body.ReadsDot) slots[4] = scope->OwnSlot(DotMembers::LoopItemName());
          }
          return Ends(run(*scope), passed);
        });
    return {1, static_cast<std::uint8_t>(count > 0), passed};
  }

  FastBlocks& blocks;
  const ElementPlan& element;
  const AttributePlan* in;
  const Expr* source = nullptr;
  std::vector<NameId> names;
  std::optional<NameId> position;
  bool distinct = true;
  const FastLoop* fast = nullptr;
};

// A guard: its failure block runs at a level of its own and must leave.
struct GuardBody {
  GuardBody(FastBlocks& blocks, const ElementPlan& element, Lex* level)
      : test(element.Test ? blocks.Attribute(element.Test, level) : nullptr),
        body(blocks, element, level) {}
  const Expr* Lead() const { return test; }
  ElementResult Do(Env& env, ElementResult) const {
    if (test && Truth(test->Eval(env))) return {};
    const Completion flow = body.Run(env);
    if (flow == Completion::Normal) FastBlocks::GuardFellThrough();
    return {0, 0, flow};
  }
  const Expr* test;
  Block body;
};

// A match (MatchArms.h).
struct MatchBody {
  MatchBody(FastBlocks& blocks, const ElementPlan& element, Lex* level)
      : subject(blocks.Attribute(element.Attribute(u"value"), level)),
        arms(
            element, *level,
            [&](const ExprPlan& node, Lex& at) { return blocks.Compile(node, &at); },
            [&](const AttributePlan* when, Lex& at) { return blocks.Attribute(when, &at); },
            [&](const ElementPlan& arm, Lex& at) {
              return std::make_unique<Block>(blocks, arm, &at);
            }) {}
  const Expr* Lead() const { return subject; }
  ElementResult Do(Env& env, ElementResult) const {
    const Value given = subject->Eval(env);
    const auto* arm = arms.Take(env, given);
    if (!arm) return {};
    return {0, 0, arm->Body->Run(env)};
  }
  const Expr* subject;
  MatchArms<std::unique_ptr<Block>> arms;
};

// A try: its body is compiled at a level of its own, its clauses at theirs; an error of the
// body goes to the clauses, and finally runs however the body or a clause ended.
struct TryBody {
  TryBody(FastBlocks& blocks, const ElementPlan& element, Lex* level)
      : blocks(blocks),
        element(element),
        clauses(blocks, element, *level, [&blocks](const StatementList& children, Lex& inside) {
          return blocks.CompileList(children, &inside);
        }) {
    StatementList body;
    Lex& inside = FastBlocks::TryParts(element, *level, body, reset);
    statements = blocks.CompileList(body, &inside);
  }
  const Expr* Lead() const { return nullptr; }
  ElementResult Do(Env& env, ElementResult) const {
    Completion flow = Completion::Normal;
    // A signal (exit, an abort), or an error a when threw: after finally.
    std::exception_ptr pending;
    try {
      for (std::int32_t slot : reset) env.Slots[slot] = Value::Unset();
      flow = RunStatements(statements, env);
    } catch (WendrilException& error) {
      flow = RunState::Raise(error);
    } catch (...) {
      pending = std::current_exception();
    }
    if (flow == Completion::Error) [[unlikely]] {
      WendrilException error = RunState::TakeRaised();
      try {
        // One that none takes goes on placed, at the try when nothing inside placed it.
        if (!clauses.Catch(env, error, flow)) {
          Placement::Element(error, blocks.From(), element.Offset);
          flow = RunState::Raise(error);
        }
      } catch (...) {
        pending = std::current_exception();
      }
    }
    if (clauses.HasFinally()) {
      std::optional<WendrilException> waiting;
      if (flow == Completion::Error) waiting.emplace(RunState::TakeRaised());
      const Completion after = clauses.Finally(env);
      if (after != Completion::Normal) return {0, 0, after};
      if (waiting) flow = RunState::Raise(*waiting);
    }
    if (pending) std::rethrow_exception(pending);
    return {0, 0, flow};
  }
  const FastBlocks& blocks;
  const ElementPlan& element;
  TryClauses<std::vector<const Statement*>, RunStatements> clauses;
  std::vector<std::int32_t> reset;
  std::vector<const Statement*> statements;
};

// A return; `kFinishes`: its value may end in its callee's error completion, which the return
// passes on (a body apart, so that every other return's path stays as short).
template <bool kFinishes>
struct ReturnBody {
  ReturnBody(const Expr* value) : value(value) {}
  const Expr* Lead() const { return value; }
  ElementResult Do(Env& env, ElementResult) const {
    if constexpr (kFinishes) {
      Value& result = env.Result ? *env.Result : RunState::Current().Returned;
      return {
          0, 0,
          value->Finish(env, result) == Completion::Error ? Completion::Error : Completion::Return};
    } else {
      Value result = value ? value->Eval(env) : Value();
      if (env.Result) {
        *env.Result = std::move(result);
      } else {
        RunState::Current().Returned = std::move(result);
      }
      return {0, 0, Completion::Return};
    }
  }
  const Expr* value;
};

struct LeaveBody {
  LeaveBody(const FastBlocks& blocks, const ElementPlan& element, Completion flow)
      : blocks(blocks), element(element), flow(flow) {}
  const Expr* Lead() const { return nullptr; }
  ElementResult Do(Env&, ElementResult) const {
    RunState& state = RunState::Current();
    state.SignalAt = &element;
    state.SignalModule = &blocks.From();
    return {0, 0, flow};
  }
  const FastBlocks& blocks;
  const ElementPlan& element;
  Completion flow;
};

}  // namespace

void FastBlocks::GuardFellThrough() { throw Interpreter::GuardFellThrough(); }

bool FastBlocks::ArmTakes(std::span<const ArmValue> values, bool listed, const Expr* when, Env& env,
                          const Value& subject) {
  bool matched = true;
  if (listed) {
    matched = false;
    for (const ArmValue& candidate : values) {
      if (candidate.Fixed) {
        candidate.Node->Count();
        matched = MatchCase::Fits(*candidate.Fixed, subject);
      } else {
        matched = MatchCase::Fits(candidate.Node->Eval(env), subject);
      }
      if (matched) break;
    }
  }
  if (matched && when) {
    const Value test = when->Eval(env);
    matched = test.IsBool() ? test.AsBool() : Values::Truthy(test);
  }
  return matched;
}

Lex& FastBlocks::TryParts(const ElementPlan& element, Lex& level, StatementList& body,
                          std::vector<std::int32_t>& reset) {
  Lex* inside = level.Child(element);
  if (!inside) throw std::logic_error("A try the region didn't see.");
  reset = inside->OwnSlots();
  for (ElementPlan* child : element.Children) {
    if (child->Name != u"catch" && child->Name != u"finally") body.push_back(child);
  }
  return *inside;
}

const Statement* FastBlocks::Interpreted(const ElementPlan& element, Lex* level) {
  return Make<InterpretedStatement>(
      *this, element, level ? level->VisibleFor(element) : SlotNames{}, level != nullptr);
}

const Statement* FastBlocks::Refuse(const ElementPlan& element, Lex* level) {
  // An echo only reads, so a snapshot serves it without spoiling the region.
  if (level && element.Name != u"echo") level->Owner().Refused = true;
  return Interpreted(element, level);
}

const Statement* FastBlocks::CompileStatement(const ElementPlan& element, Lex* level) {
  if (!IsCore(element)) return Refuse(element, level);
  // Planned as only reading: the interpreter runs it without spoiling the region.
  if (level && level->Owner().ReadOnly.count(&element)) return Interpreted(element, level);
  try {
    const std::u16string_view name = element.Name;
    const Statement* out = nullptr;
    if (name == u"do") {
      out = Statements(element, level, false);
    } else if (name == u"let" || name == u"set") {
      out = element.Attribute(u"name") ? LetOrSet(element, level, name == u"let")
                                       : Statements(element, level, name == u"let");
    } else if (name == u"if" || name == u"elif") {
      const Statement* misplaced = name == u"elif" ? Interpreted(element, level) : nullptr;
      const Expr* test = element.Test ? Attribute(element.Test, level) : nullptr;
      if (test && test->Finishes()) {
        out = Make<Guarded<IfBody<true>>>(*this, element, *this, element, level, misplaced, test);
      } else {
        out = Make<Guarded<IfBody<false>>>(*this, element, *this, element, level, misplaced, test);
      }
    } else if (name == u"else") {
      out = Make<Guarded<ElseBody>>(*this, element, *this, element, level,
                                    Interpreted(element, level));
    } else if (name == u"while") {
      const Expr* test = element.Test ? Attribute(element.Test, level) : nullptr;
      if (test && test->Finishes()) {
        out = Make<Guarded<WhileBody<true>>>(*this, element, *this, element, level, test);
      } else {
        out = Make<Guarded<WhileBody<false>>>(*this, element, *this, element, level, test);
      }
    } else if (name == u"for") {
      if (level) {
        out = Make<Guarded<ForBody>>(*this, element, *this, element, level);
      } else {
        out = Make<Guarded<ScopeForBody>>(*this, element, *this, element);
      }
    } else if (name == u"return") {
      const Expr* value =
          element.ValueAttribute ? Attribute(element.ValueAttribute, level) : nullptr;
      if (value && value->Finishes()) {
        out = Make<Guarded<ReturnBody<true>>>(*this, element, value);
      } else {
        out = Make<Guarded<ReturnBody<false>>>(*this, element, value);
      }
    } else if (name == u"guard" && level) {
      out = Make<Guarded<GuardBody>>(*this, element, *this, element, level);
    } else if (name == u"match" && level) {
      out = Make<Guarded<MatchBody>>(*this, element, *this, element, level);
    } else if (name == u"try" && level) {
      out = Make<Guarded<TryBody>>(*this, element, *this, element, level);
    } else if (name == u"break") {
      out = Make<Guarded<LeaveBody>>(*this, element, *this, element, Completion::Break);
    } else if (name == u"continue") {
      out = Make<Guarded<LeaveBody>>(*this, element, *this, element, Completion::Continue);
    }
    if (!out) return Refuse(element, level);
    return out;
  } catch (...) {
    return Refuse(element, level);
  }
}

}  // namespace Wendril::Core
