// The loops of fast loops: while and for over typed locals, the walks of a
// for loop (counted, a list's items, a map's), the rest of a loop the
// general way, and the two entries the tree and region tiers call.
#include <memory>
#include <optional>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"
#include "Wendril.Core/Runtime/Compiler/LoopSource.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"

namespace Wendril::Core {
namespace FastLoops {
namespace {

using LoopSource::Ends;

inline void ResetSlots(const Stmt& s, Env& env) {
  for (std::int32_t slot : s.Reset) env.Slots[slot] = Value::Unset();
}

class While final : public FStmt {
 public:
  While(const Stmt& shape, const FExpr* test, FList body, std::int32_t test_steps)
      : FStmt(shape), test_(test), body_(std::move(body)), test_steps_(test_steps) {}
  Completion Run(Frame& f) const override {
    f.Owner->Step();
    return f.Within(*S.Element, [&] { return Turns(f); });
  }
  const FExpr* Test() const { return test_; }
  const FList& Body() const { return body_; }
  // The test's steps, as the interpreter counts them.
  std::int32_t TestSteps() const { return test_steps_; }

  // The rest of the loop from its next test, the general way.
  static Completion Rest(const Stmt& s, Frame& f, Completion passed) {
    Env& env = *f.E;
    while (true) {
      if (!Truth(s.GeneralTest->Eval(env))) return passed;
      if (env.Slots) ResetSlots(s, env);
      if (Ends(RunStatements(s.GeneralBody, env), passed)) return passed;
    }
  }

 private:
  Completion Turns(Frame& f) const {
    Completion passed = Completion::Normal;
    while (true) {
      if (f.General) return Rest(f, passed);
      bool go;
      f.Extra = 0;
      try {
        go = test_->F(f);
      } catch (const Bail&) {
        return f.Around(S, [&] { return Rest(f, passed); });
      }
      // A check due in the test: the test the general way, then on typed again.
      if (!f.Counted(test_steps_)) {
        f.WriteBack(&S);
        go = Truth(S.GeneralTest->Eval(*f.E));
        f.Resume();
      }
      if (!go) return passed;
      if (Ends(RunList(f, body_), passed)) return passed;
    }
  }
  Completion Rest(Frame& f, Completion passed) const { return Rest(S, f, passed); }
  const FExpr* test_;
  FList body_;
  std::int32_t test_steps_;
};

}  // namespace

// Where a for loop stands: counted (from, by) or over a copy of a list's items.
struct Walk {
  std::int64_t Count = 0;
  double From = 0;
  double By = 1;
  std::int64_t WholeFrom = 0;
  std::int64_t WholeBy = 0;
  std::vector<Value> Items;
  bool Listed = false;
  // The list's own items, when nothing in the loop can change a list in
  // place: the copy would hold the same values.
  Value Held;
  std::optional<ListObject::Items> Lent;
  std::vector<Value> Keys;
  bool Keyed = false;

  // The turns of a list: its items as they are before the first turn.
  void Take(const Value& source, bool lend) {
    const std::size_t n = Values::ListCount(source);
    Count = static_cast<std::int64_t>(n);
    Listed = true;
    if (lend && (source.Kind() == ValueKind::List || source.Kind() == ValueKind::TypedList)) {
      Held = source;
      Lent.emplace(source.As<ListObject>()->Walk());
      return;
    }
    Items.reserve(n);
    for (std::size_t k = 0; k < n; ++k) Items.push_back(Values::ListAt(source, k));
  }

  // The turns of a map (its keys and items, or key-and-value pairs for one name).
  void TakeMap(const Value& source, bool two) {
    CorePackage::ForTurns(source, two, Keys, Items);
    Count = static_cast<std::int64_t>(Items.size());
    Listed = true;
    Keyed = true;
  }

  // A turn's key: a map's key, else its position.
  Value Key(std::int64_t i) const {
    if (Keyed) return Keys[static_cast<size_t>(i)];
    return Value::Number(static_cast<double>(i));
  }

  Value Item(std::int64_t i) const {
    if (Lent) return (*Lent)[static_cast<size_t>(i)];
    if (Listed) return Items[static_cast<size_t>(i)];
    return Value::Number(From + static_cast<double>(i) * By);
  }
};

namespace {

// Whether every number a counted walk reaches fits a whole local.
bool WholeWalk(Walk& walk) {
  if (!IsWhole(walk.From, walk.WholeFrom) || !IsWhole(walk.By, walk.WholeBy)) return false;
  const double last = walk.From + static_cast<double>(walk.Count) * walk.By;
  return std::fabs(walk.From) < 2147483648.0 && std::fabs(last) < 2147483648.0;
}

// Sets turn i's loop variable where the general statements read it.
inline void SetGeneralTurn(Frame& f, const Stmt& s, const Walk& walk, std::int64_t i) {
  Value item = walk.Item(i);
  if (f.TurnCell) {
    *f.TurnCell = std::move(item);
    return;
  }
  ResetSlots(s, *f.E);
  f.E->Slots[f.Of->Vars[s.LoopVar].Slot] = std::move(item);
  if (s.KeyVar >= 0) f.E->Slots[f.Of->Vars[s.KeyVar].Slot] = walk.Key(i);
  if (s.AtVar >= 0) {
    f.E->Slots[f.Of->Vars[s.AtVar].Slot] = Value::Number(static_cast<double>(i));
  }
}

// A turn's key or position into a local of the kind its plan gives it.
inline void SetTurnName(Frame& f, std::int32_t var, std::uint8_t kind, const Walk& walk,
                        std::int64_t i, bool key) {
  Local& local = f.Locals[var];
  if (kind == kWhole) {
    local.W = i;
  } else if (kind == kNumber) {
    local.N = static_cast<double>(i);
  } else {
    local.O = key ? walk.Key(i) : Value::Number(static_cast<double>(i));
  }
}

class For final : public FStmt {
 public:
  For(const Stmt& shape, std::uint8_t kind, const NExpr* from, const NExpr* to, const NExpr* by,
      const OExpr* list, FList body, Module& module)
      : FStmt(shape),
        kind_(kind),
        from_(from),
        to_(to),
        by_(by),
        list_(list),
        body_(std::move(body)),
        context_{&module} {}

  Completion Run(Frame& f) const override {
    Walk walk;
    f.Extra = 0;
    try {
      Start(f, walk);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!Fits(walk)) {
      f.Loop->Demote(S.LoopVar, kNumber);
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    return f.Within(*S.Element, [&] {
      Completion passed = Completion::Normal;
      std::int64_t i = 0;
      if (Turns(f, walk, i, passed)) return passed;
      return Rest(f, walk, i, passed);
    });
  }

  // Runs turns from i on the typed locals: true when the loop ended, false
  // (with i the next turn) when the run turned general.
  bool Turns(Frame& f, const Walk& walk, std::int64_t& i, Completion& passed) const {
    Local& local = f.Locals[S.LoopVar];
    const std::int64_t count = walk.Count;
    if (S.KeyVar >= 0 || S.AtVar >= 0) return NamedTurns(f, walk, i, passed);
    switch (kind_) {
      case kWhole:
        // A body of one statement needs no list walk.
        if (body_.size() == 1) {
          const FStmt* only = body_[0];
          const WholeRange range{S.LoopVar, walk.WholeFrom, walk.WholeBy, count};
          for (; i < count;) {
            // The turns the statement runs by itself, then one the ordinary way.
            if (only->TurnsAlone) {
              only->WholeTurns(f, range, i);
              if (i >= count) return true;
            }
            local.W = walk.WholeFrom + i * walk.WholeBy;
            const Completion flow = only->Run(f);
            ++i;
            if (flow != Completion::Normal && Ends(flow, passed)) return true;
            if (f.General) [[unlikely]] {
              return i >= count;
            }
          }
          return true;
        }
        for (; i < count;) {
          local.W = walk.WholeFrom + i * walk.WholeBy;
          const Completion flow = RunList(f, body_);
          ++i;
          if (flow != Completion::Normal && Ends(flow, passed)) return true;
          if (f.General) [[unlikely]] {
            return i >= count;
          }
        }
        return true;
      case kNumber:
        for (; i < count;) {
          local.N = walk.From + static_cast<double>(i) * walk.By;
          const Completion flow = RunList(f, body_);
          ++i;
          if (flow != Completion::Normal && Ends(flow, passed)) return true;
          if (f.General) return i >= count;
        }
        return true;
      default:
        for (; i < count;) {
          local.O = walk.Item(i);
          const Completion flow = RunList(f, body_);
          ++i;
          if (flow != Completion::Normal && Ends(flow, passed)) return true;
          if (f.General) return i >= count;
        }
        return true;
    }
  }

  // Turns with a key or a position besides the item.
  bool NamedTurns(Frame& f, const Walk& walk, std::int64_t& i, Completion& passed) const {
    Local& local = f.Locals[S.LoopVar];
    for (; i < walk.Count;) {
      switch (kind_) {
        case kWhole:
          local.W = walk.WholeFrom + i * walk.WholeBy;
          break;
        case kNumber:
          local.N = walk.From + static_cast<double>(i) * walk.By;
          break;
        default:
          local.O = walk.Item(i);
          break;
      }
      if (S.KeyVar >= 0) SetTurnName(f, S.KeyVar, f.P->Kinds[S.KeyVar], walk, i, true);
      if (S.AtVar >= 0) SetTurnName(f, S.AtVar, f.P->Kinds[S.AtVar], walk, i, false);
      const Completion flow = RunList(f, body_);
      ++i;
      if (flow != Completion::Normal && Ends(flow, passed)) return true;
      if (f.General) return i >= walk.Count;
    }
    return true;
  }

  // Whether the typed loop variable can hold every turn of this walk.
  bool Fits(Walk& walk) const { return kind_ != kWhole || walk.Listed || WholeWalk(walk); }
  std::uint8_t Kind() const { return kind_; }
  const FList& Body() const { return body_; }

 private:
  void Start(Frame& f, Walk& walk) const {
    if (list_) {
      const Value source = list_->O(f);
      if (source.Kind() == ValueKind::Map) {
        walk.TakeMap(source, S.KeyVar >= 0);
        return;
      }
      if (source.Kind() != ValueKind::List) Fail();
      walk.Take(source, !f.Of->Changes);
      return;
    }
    const double from = from_->N(f);
    const double to = to_->N(f);
    const double by = by_ ? by_->N(f) : 0;
    NumberRange::Walk numbers;
    try {
      numbers = f.Owner->RangeNumbers(from, to, by_ ? &by : nullptr, S.Source->Inclusive, *S.Source,
                                      context_);
    } catch (const WendrilException&) {
      // The general loop raises it, located as it locates it.
      Fail();
    }
    walk.From = numbers.Start;
    walk.By = numbers.Step;
    walk.Count = numbers.Count;
  }

  // The rest of the loop from turn i, the general way.
  Completion Rest(Frame& f, const Walk& walk, std::int64_t i, Completion passed) const {
    for (; i < walk.Count; ++i) {
      SetGeneralTurn(f, S, walk, i);
      if (Ends(RunStatements(S.GeneralBody, *f.E), passed)) return passed;
    }
    return passed;
  }

  std::uint8_t kind_;
  const NExpr* from_;
  const NExpr* to_;
  const NExpr* by_;
  const OExpr* list_;
  FList body_;
  EvalContext context_;
};

}  // namespace

const FStmt* PlanBuilder::Loop(const Stmt& stmt, bool outermost) {
  if (stmt.What == Stmt::Of::While) {
    return plan_.Make<While>(stmt, Test(stmt.Test), List(stmt.Body), TestSteps(stmt.Test));
  }
  const NExpr* from = nullptr;
  const NExpr* to = nullptr;
  const NExpr* by = nullptr;
  const OExpr* list = nullptr;
  if (!outermost) {
    if (stmt.ListWalk) {
      list = Box(Expression(stmt.Source));
    } else {
      from = Number(Expression(stmt.Source->A));
      to = Number(Expression(stmt.Source->B));
      if (stmt.Source->C) by = Number(Expression(stmt.Source->C));
    }
  }
  FStmt* out = plan_.Make<For>(stmt, plan_.Kinds[stmt.LoopVar], from, to, by, list, List(stmt.Body),
                               module_);
  out->Steps = 1 + Steps(stmt.Source);
  return out;
}

}  // namespace FastLoops

using FastLoops::Frame;

namespace {

// Sets a frame up for one run and writes its locals back however it ends.
template <class Body>
auto WithFrame(const FastLoop& loop, const FastLoops::Shape& shape, Env& env, Interpreter& owner,
               Body&& body) {
  Frame f;
  f.Loop = &loop;
  f.Of = &shape;
  f.E = &env;
  f.Owner = &owner;
  // Most loops have a handful of variables: their locals stay on the stack, only as many made
  // as the loop has.
  constexpr size_t kInline = 8;
  const size_t n = shape.Vars.size();
  struct Inline {
    explicit Inline(size_t count) : N(count <= kInline ? count : 0) {
      std::uninitialized_default_construct_n(Items, N);
    }
    ~Inline() { std::destroy_n(Items, N); }
    size_t N;
    union {
      FastLoops::Local Items[kInline];
    };
  } inline_locals(n);
  Value* inline_cells[kInline] = {};
  std::unique_ptr<FastLoops::Local[]> locals;
  std::unique_ptr<Value*[]> cells;
  if (n <= kInline) {
    f.Locals = inline_locals.Items;
    f.Cells = inline_cells;
  } else {
    locals = std::make_unique<FastLoops::Local[]>(n);
    cells = std::make_unique<Value*[]>(n);
    f.Locals = locals.get();
    f.Cells = cells.get();
  }
  try {
    return body(f);
  } catch (...) {
    f.WriteBack();
    throw;
  }
}

}  // namespace

namespace {

// A while loop's body the general way, its test passed.
Completion GeneralTurn(const FastLoops::Stmt& s, Env& env) {
  FastLoops::ResetSlots(s, env);
  return RunStatements(s.GeneralBody, env);
}

// A while loop's turn the general way, in a tree as the tree's: true when the loop ended.
bool GeneralTurn(const FastLoops::Stmt& s, Env& env, const TreeWhileTurns* tree, Completion& out) {
  if (tree) return tree->Turn(env, out);
  if (!FastLoops::Truth(s.GeneralTest->Eval(env))) return true;
  return FastLoops::Ends(GeneralTurn(s, env), out);
}

}  // namespace

bool FastLoop::RunWhile(Env& env, Completion& passed, bool always, bool tested,
                        const TreeWhileTurns* tree) const {
  const FastLoops::Plan* plan = Current();
  if ((!plan || Yielded()) && !always) return false;
  passed = WithFrame(*this, *shape_, env, blocks_.Owner(), [&](Frame& f) {
    using FastLoops::While;
    Completion out = Completion::Normal;
    const FastLoops::Stmt& s = *shape_->Root;
    if (tested) {
      // The caller's test held: the first turn starts with the body.
      f.Attempt();
      const Completion flow =
          f.General ? GeneralTurn(s, env)
                    : FastLoops::RunList(f, static_cast<const While*>(f.P->Root)->Body());
      if (FastLoops::Ends(flow, out)) {
        f.WriteBack();
        return out;
      }
    }
    while (true) {
      if (f.General) f.Attempt();
      if (!f.General) {
        const auto* root = static_cast<const While*>(f.P->Root);
        bool go = false;
        bool bailed = false;
        f.Extra = 0;
        try {
          go = root->Test()->F(f);
        } catch (const FastLoops::Bail&) {
          f.WriteBack();
          ++f.Bails;
          FastLoops::bails.fetch_add(1, std::memory_order_relaxed);
          f.General = true;
          bailed = true;
        }
        if (!bailed) {
          if (f.Counted(root->TestSteps())) {
            if (!go) break;
            if (FastLoops::Ends(FastLoops::RunList(f, root->Body()), out)) break;
            continue;
          }
          // A check due in the test: this turn the general way, then typed again.
          f.WriteBack();
          f.General = true;
        }
      }
      // One turn the general way.
      if (GeneralTurn(s, env, tree, out)) break;
    }
    f.WriteBack();
    return out;
  });
  return true;
}

bool FastLoop::Reachable(const Env& env) const {
  if (blocks_.Owner().ThreadedFlag()->load(std::memory_order_relaxed)) return false;
  for (const FastLoops::Var& v : shape_->Vars) {
    if (v.TurnScope || v.Slot >= 0 || v.Field >= 0) continue;
    Value value;
    if (v.Assigned ? !env.In->PlainSlot(v.Name) : !env.In->TryGet(v.Name, value)) return false;
  }
  return true;
}

bool FastLoop::Walked(Env& env, FastLoops::Walk& walk, Completion& passed, std::size_t& turns,
                      bool always, const TreeTurns* tree) const {
  const FastLoops::Plan* plan = Current();
  if ((!plan || Yielded()) && !always) return false;
  if (shape_->ScopeForm && !Reachable(env)) return false;
  turns = static_cast<std::size_t>(walk.Count);
  const FastLoops::Stmt& s = *shape_->Root;
  const std::int32_t var = s.LoopVar;
  // Over a scope block the loop variable lives in one scope for every turn.
  ScopeRef shared;
  Env inner = env;
  if (shape_->ScopeForm && walk.Count > 0) {
    shared = Scope::Child(env.In);
    shared->DeclareFresh(shape_->Vars[var].Name, walk.Item(0));
    inner.In = shared.Get();
  }
  passed = WithFrame(*this, *shape_, inner, blocks_.Owner(), [&](Frame& f) {
    using FastLoops::For;
    if (shared) f.TurnCell = shared->OwnSlot(shape_->Vars[var].Name);
    auto enter = [&] {
      for (int tries = 0; tries < 2 && f.General; ++tries) {
        f.Attempt();
        if (f.General) return;
        const auto* root = static_cast<const For*>(f.P->Root);
        if (root->Fits(walk)) return;
        // The walk leaves 32-bit whole numbers: a number loop variable.
        f.Live = false;
        f.General = true;
        Demote(var, FastLoops::kNumber);
      }
    };
    Completion out = Completion::Normal;
    for (std::int64_t i = 0; i < walk.Count;) {
      if (f.General) enter();
      if (!f.General) {
        const auto* root = static_cast<const For*>(f.P->Root);
        if (root->Turns(f, walk, i, out)) break;
        continue;
      }
      FastLoops::SetGeneralTurn(f, s, walk, i);
      const Completion flow = tree ? tree->Turn(*f.E) : RunStatements(s.GeneralBody, *f.E);
      ++i;
      if (FastLoops::Ends(flow, out)) break;
    }
    f.WriteBack();
    return out;
  });
  return true;
}

bool FastLoop::RunFor(Env& env, const Value& source, Completion& passed, std::size_t& turns,
                      bool always, const TreeTurns* tree) const {
  FastLoops::Walk walk;
  // What the typed loop does not walk (maps, texts, null) the general one does.
  auto general = [&] {
    const FastLoops::Stmt& s = *shape_->Root;
    const std::int32_t slot = shape_->Vars[s.LoopVar].Slot;
    const std::int32_t key = s.KeyVar >= 0 ? shape_->Vars[s.KeyVar].Slot : -1;
    const std::int32_t at = s.AtVar >= 0 ? shape_->Vars[s.AtVar].Slot : -1;
    Value* slots = env.Slots;
    passed = Completion::Normal;
    LoopSource::WalkSource(source, key >= 0, blocks_, s.In, turns,
                           [&](const Value& k, const Value& item, std::size_t i) {
                             for (std::int32_t reset : s.Reset) slots[reset] = Value::Unset();
                             slots[slot] = item;
                             if (key >= 0) slots[key] = k;
                             if (at >= 0) slots[at] = Value::Number(static_cast<double>(i));
                             return LoopSource::Ends(RunStatements(s.GeneralBody, env), passed);
                           });
    return true;
  };
  if (NumberRange::Walk numbers; NumberRange::WalkOf(source, numbers)) {
    walk.From = numbers.Start;
    walk.By = numbers.Step;
    walk.Count = numbers.Count;
  } else if (source.IsList()) {
    // The turns are the items as they were before the first turn.
    walk.Take(source, !shape_->Changes);
  } else if (source.Kind() == ValueKind::Map && !shape_->ScopeForm) {
    walk.TakeMap(source, shape_->Root->KeyVar >= 0);
  } else {
    return always && !shape_->ScopeForm ? general() : false;
  }
  return Walked(env, walk, passed, turns, always, tree);
}

bool FastLoop::RunRange(Env& env, const NumberRange::Walk& numbers, Completion& passed,
                        std::size_t& turns, bool always, const TreeTurns* tree) const {
  FastLoops::Walk walk;
  walk.From = numbers.Start;
  walk.By = numbers.Step;
  walk.Count = numbers.Count;
  return Walked(env, walk, passed, turns, always, tree);
}

}  // namespace Wendril::Core
