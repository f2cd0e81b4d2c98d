// The store and the in-place sum of a whole local (`var = e`, `var += e`,
// `var -= e`) made for the type of the node that computes e, so that the
// node runs inlined: no call per turn. Made by each whole node
// (FastLoopExpressions.cpp) when a plan builds such a statement; as the
// whole body of a counted loop it runs its turns itself.
#pragma once

#include <type_traits>

#include "Wendril.Core/Runtime/Compiler/FastLoopRun.h"

namespace Wendril::Core::FastLoops {

// Runs the turns of a counted walk from `at` on, `compute` giving a turn's
// value (or bailing) and `keep` storing it, until a bail or a step check that
// would stop the run; `at` is left at the first turn not run, which the loop
// runs the ordinary way. The steps are counted when the stretch stops
// (however it stops) and at each check that passes.
template <class Compute, class Keep>
inline void Stretch(Frame& f, const WholeRange& range, std::int64_t& at, std::int64_t steps,
                    const Compute& computes, const Keep& keeps) {
  // Copies that the turns' stores into the locals cannot reach, so that what they hold stays in
  // registers (read through the references, it is loaded again each turn).
  const Compute compute = computes;  // NOLINT(performance-unnecessary-copy-initialization)
  const Keep keep = keeps;           // NOLINT(performance-unnecessary-copy-initialization)
  const std::int64_t from = range.From;
  const std::int64_t by = range.By;
  const std::int64_t count = range.Count;
  std::int64_t* const turn = &f.Locals[range.Var].W;
  struct Counted {
    Interpreter& Owner;
    std::int64_t& At;
    std::int64_t I;
    std::int64_t Used = 0;
    ~Counted() {
      At = I;
      // The turns' steps came before the check due when they ran. A call that rewound the count
      // since (FastLoopCalls.cpp) made the next check nearer: they are counted all the same, and
      // the next step checks.
      if (!Owner.StepsClear(static_cast<std::int32_t>(Used))) {
        Owner.RewindSteps(Owner.StepsTaken() + Used);
      }
    }
  } counted{*f.Owner, at, at};
  std::int64_t& i = counted.I;
  std::int64_t& used = counted.Used;
  try {
    while (i < count) {
      const std::int64_t budget = counted.Owner.StepsBeforeCheck() + used;
      decltype(compute()) r{};
      std::int64_t after = 0;
      for (; i < count; ++i) {
        *turn = from + i * by;
        f.Extra = 0;
        r = compute();
        after = used + steps + f.Extra;
        if (after >= budget) break;
        used = after;
        keep(r);
      }
      if (i >= count) return;
      // A check is due in turn i: the turns before it are counted, then its own steps with
      // the check.
      counted.Owner.StepsClear(static_cast<std::int32_t>(used));
      const auto due = static_cast<std::int32_t>(after - used);
      used = 0;
      if (!counted.Owner.StepsPassing(due)) return;
      keep(r);
      ++i;
    }
  } catch (const Bail&) {
    // Turn i is left to the caller, which runs it the ordinary way.
  }
}

// Gives `turns` the node as a copy, which the turns' stores into the locals cannot reach (so
// what it holds stays in registers), or a pointer to it for a node that would allocate to copy;
// `NodeAt` reads either.
template <class E, class Turns>
inline void WithNode(const E* node, const Turns& turns) {
  if constexpr (std::is_nothrow_copy_constructible_v<E>) {
    turns(*node);
  } else {
    turns(node);
  }
}
template <class E>
const E& NodeAt(const E& node) {
  return node;
}
template <class E>
const E& NodeAt(const E* node) {
  return *node;
}

template <class E>
class WholeSet final : public FStmt {
 public:
  WholeSet(const Stmt& shape, std::int32_t var, const E* value, SetMode mode)
      : FStmt(shape), var_(var), value_(value), mode_(mode) {
    TurnsAlone = true;
  }

  Completion Run(Frame& f) const override {
    std::int64_t r;
    f.Extra = 0;
    try {
      r = Result(*value_, f, f.Locals[var_].W, mode_);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    f.Locals[var_].W = r;
    return Completion::Normal;
  }

  void WholeTurns(Frame& f, const WholeRange& range, std::int64_t& at) const override {
    // A stretch for each mode, so that no turn asks which it is.
    switch (mode_) {
      case SetMode::Store:
        return Turns<SetMode::Store>(f, range, at);
      case SetMode::Add:
        return Turns<SetMode::Add>(f, range, at);
      default:
        return Turns<SetMode::Sub>(f, range, at);
    }
  }

 private:
  template <SetMode Mode>
  void Turns(Frame& f, const WholeRange& range, std::int64_t& at) const {
    std::int64_t* const target = &f.Locals[var_].W;
    WithNode(value_, [&](const auto node) {
      Stretch(
          f, range, at, Steps,
          [node, target, &f] { return Result(NodeAt(node), f, *target, Mode); },
          [target](std::int64_t r) { *target = r; });
    });
  }
  [[gnu::always_inline]] static std::int64_t Result(const E& node, Frame& f, std::int64_t now,
                                                    SetMode mode) {
    const std::int64_t value = node.E::W(f);
    if (mode == SetMode::Store) return value;
    const std::int64_t r = mode == SetMode::Add ? now + value : now - value;
    if (r > kWholeLimit || r < -kWholeLimit) Fail();
    return r;
  }

  std::int32_t var_;
  const E* value_;
  SetMode mode_;
};

template <class D>
FStmt* WNode<D>::SetOf(Plan& plan, const Stmt& stmt, std::int32_t var, SetMode mode) const {
  return plan.Make<WholeSet<D>>(stmt, var, static_cast<const D*>(this), mode);
}

}  // namespace Wendril::Core::FastLoops
