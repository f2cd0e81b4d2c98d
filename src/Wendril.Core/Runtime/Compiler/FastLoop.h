// Fast loops: a while or for loop whose statements stay inside a small core
// language (assignments, if chains, nested loops, break, continue, return)
// runs over typed locals: whole numbers as 64-bit integers, numbers as
// doubles, everything else as values, in one plain array per run. The typed
// statements are closures specialised by type; each one either completes or
// leaves before it changes anything (a bail), so that the loop can write its
// locals back and run that one statement the general way, then take the
// locals up again and go on. A value that no longer fits its local's type
// widens that variable for the next plan (a demotion) and finishes the run
// on the general statements, which are the region tier's own. Results, errors
// and step counts are the same as the general loop's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"

namespace Wendril::Core {

struct EvalContext;
class FastBlocks;
class Lex;
class TreeTurns;
class TreeWhileTurns;
struct ElementPlan;

namespace FastLoops {
struct Shape;
class Plan;
struct Walk;
// What fast loops did in this process, for tests: typed entries (a start
// or a return to typed locals after a bail), bails, and demotions.
struct Counts {
  std::int64_t Entries = 0;
  std::int64_t Bails = 0;
  std::int64_t Demotions = 0;
};
Counts Counted();
}  // namespace FastLoops

class FastLoop final : public CompiledNode {
 public:
  // The fast form of a while or for element of a region (`level` is the
  // level the element stands in) or of a scope block (`level` null); null
  // when something in the loop is outside what fast loops run. With
  // `in_tree` the loop would otherwise run as tree statements, whose call
  // node is far cheaper than a boxed call: null as well when the loop's
  // boxed calls would cost more than its typed statements save.
  static const FastLoop* Make(FastBlocks& blocks, const ElementPlan& element, Lex* level,
                              bool in_tree = false);

  FastLoop(FastBlocks& blocks, std::unique_ptr<FastLoops::Shape> shape);
  ~FastLoop() override;

  // Makes the tree tier ask for fast loops.
  static void Install();

  // A for loop walking at most this many turns runs the general way (in a tree, as tree
  // statements): taking the locals up and back costs about what three turns of a typed
  // statement save (callgrind, a function whose loop runs 0 to 50 turns).
  static constexpr std::int64_t kShortWalk = 2;
  // A while loop in a tree runs this many turns as tree statements (its first test always)
  // before its fast loop takes the rest: a loop that ends by then never takes its locals up. A
  // turn more would save a loop of one turn 270 instructions and cost a longer one 600
  // (callgrind, as for kShortWalk).
  static constexpr std::int64_t kTreeTurns = 0;

  // A while loop, after its own step: false (nothing done) when the loop
  // has no typed plan, so it runs as it always does; with `always` it then
  // runs on its general statements.
  // With `tested`, the caller ran the test, which held: the first turn starts with the body.
  // In a tree, `tree` (when it has one) runs the turns taken the general way, so a loop its plan
  // left (Yielded) in the middle of a run goes on at the tree's speed, as its next run would.
  bool RunWhile(Env& env, Completion& passed, bool always = false, bool tested = false,
                const TreeWhileTurns* tree = nullptr) const;
  // A for loop over an evaluated source, after its own step: false (nothing
  // done) for a source the fast loop does not walk, or without a plan. `turns` is the number of
  // turns the source has; `tree` as for RunWhile.
  bool RunFor(Env& env, const Value& source, Completion& passed, std::size_t& turns,
              bool always = false, const TreeTurns* tree = nullptr) const;
  // As RunFor, over a range's numbers (Expr::Walk).
  bool RunRange(Env& env, const NumberRange::Walk& numbers, Completion& passed, std::size_t& turns,
                bool always = false, const TreeTurns* tree = nullptr) const;
  // Whether a for loop's source has at most kShortWalk turns: a count or a list.
  static bool ShortWalk(const Value& source) {
    if (source.IsNumber()) return !(source.AsNumber() >= static_cast<double>(kShortWalk + 1));
    return source.Kind() == ValueKind::List &&
           source.As<ListObject>()->Count() <= static_cast<std::size_t>(kShortWalk);
  }
  // The general source of a for loop (of the region or tree it stands in).
  const Expr* Source() const;

  Module& From() const;
  const EvalContext& Context() const;
  // How many times plans were built (the first and one per demotion), for tests.
  std::int32_t Builds() const;

  // The typed plan for the kinds known so far, built on first need; null
  // when the loop cannot have one.
  const FastLoops::Plan* Current() const {
    if (const FastLoops::Plan* plan = plan_.load(std::memory_order_acquire)) return plan;
    return Built();
  }
  // Over a scope block: every name the loop reads or writes is there as a
  // plain variable, so the loop's general statements store as the body would.
  bool Reachable(const Env& env) const;
  // Widens a variable to at least `kind` for the next plan.
  void Demote(std::int32_t var, std::uint8_t kind) const;
  // A built-in call a plan types met a record, whose method of the name is its own: the next
  // plan boxes the statement holding the call.
  void Rebox(const ExprPlan& node) const;
  // A whole operation met a negative zero, which no whole local holds: the next plan works the
  // node out on doubles.
  void Renumber(const ExprPlan& node) const;
  // Whether the loop now costs more on its plan than the general way (a plan boxed calls the
  // first plan had typed): its runs take the general statements, in a tree the tree's.
  bool Yielded() const { return yielded_.load(std::memory_order_relaxed); }
  // Whether `plan` is no longer the one the next run takes (a demotion, Rebox or Renumber
  // dropped it).
  bool Dropped(const FastLoops::Plan* plan) const {
    return plan_.load(std::memory_order_relaxed) != plan;
  }

 private:
  // Current's build, out of line so that a plan already built is read without saving registers.
  const FastLoops::Plan* Built() const;
  // The walk of a for loop's source on its plan, or its general statements.
  bool Walked(Env& env, FastLoops::Walk& walk, Completion& passed, std::size_t& turns, bool always,
              const TreeTurns* tree) const;

  FastBlocks& blocks_;
  std::unique_ptr<FastLoops::Shape> shape_;
  mutable std::mutex lock_;
  // The plan for the kinds known now (null until built, and after a
  // demotion); every plan built stays until the loop goes, since runs may
  // still be on an older one.
  mutable std::atomic<const FastLoops::Plan*> plan_{nullptr};
  mutable std::vector<std::unique_ptr<FastLoops::Plan>> plans_;
  mutable std::vector<std::uint8_t> least_;
  mutable std::vector<const ExprPlan*> reboxed_;
  mutable std::vector<const ExprPlan*> numbered_;
  mutable std::atomic<bool> yielded_{false};
  mutable bool failed_ = false;
  mutable std::int32_t builds_ = 0;
};

}  // namespace Wendril::Core
