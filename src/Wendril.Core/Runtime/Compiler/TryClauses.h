// The clauses of a try compiled over the slots of the body around it, for both tiers: each
// catch at a level of its own that holds the error under its name, and finally at another. They
// run as the interpreter's try runs its clauses (CatchClauses::Handle, CoreHandlers::Try), so a
// clause may store into the body's variables without sending the body to scope blocks. Each
// tier compiles the clauses' statements its own way (`List`, run by `Run`): the tree's give a
// throw inside a clause (a bare rethrow, a wrapping error) as an error completion, without the
// unwinder.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"

namespace Wendril::Core {

class FastBlocks;
class Lex;
class WendrilException;
struct ElementPlan;

// A catch clause besides its statements.
struct TryClause {
  // The clause of a try planned in `level` (FastBlocks::DeclareTry); `inside` is its own level.
  TryClause(FastBlocks& blocks, const ElementPlan& clause, Lex& inside);
  // Whether the clause takes the error: its types, then (the error bound in its slot) its when.
  bool Takes(Env& env, const WendrilException& error) const;
  // The level a clause (a catch or finally) of a try planned in `level` has.
  static Lex& Level(const ElementPlan& clause, Lex& level);
  // Where a return of the body or a clause left its value, which finally keeps.
  static Value& Returned(Env& env);

  const ElementPlan* Element;
  std::vector<std::int32_t> Reset;
  // The slot of the error's name, in the clause's level.
  std::int32_t Slot = -1;
  const Expr* When = nullptr;
};

template <class List, Completion (*Run)(const List&, Env&)>
class TryClauses {
 public:
  // `compile(children, level)` gives a clause's statements.
  template <class Compile>
  TryClauses(FastBlocks& blocks, const ElementPlan& element, Lex& level, Compile compile) {
    for (const ElementPlan* child : element.Children) {
      const bool is_catch = child->Name == u"catch";
      if (!is_catch && child->Name != u"finally") continue;
      Lex& inside = TryClause::Level(*child, level);
      if (is_catch) {
        clauses_.emplace_back(TryClause(blocks, *child, inside), compile(child->Children, inside));
      } else {
        finally_.emplace(TryClause(blocks, *child, inside), compile(child->Children, inside));
      }
    }
  }
  // Runs the first clause that takes the error: true, with how its statements ended in `flow`.
  // The error is the thread's handled one meanwhile, so a bare throw inside raises it again. A
  // when's error is thrown; a statement's comes as `Run` gives it.
  bool Catch(Env& env, const WendrilException& error, Completion& flow) const {
    for (const auto& [clause, statements] : clauses_) {
      if (!clause.Takes(env, error)) continue;
      const ErrorTypes::Handled handled = ErrorTypes::Handle(error);
      flow = Run(statements, env);
      return true;
    }
    return false;
  }
  bool HasFinally() const { return finally_.has_value(); }
  // Runs finally: Normal when it ended normally, the value a return of the body or a clause
  // left kept for it; else how it ended, which takes the place of the try's flow.
  Completion Finally(Env& env) const {
    for (std::int32_t slot : finally_->first.Reset) env.Slots[slot] = Value::Unset();
    Value& returned = TryClause::Returned(env);
    Value kept = returned;
    const Completion after = Run(finally_->second, env);
    if (after != Completion::Normal) return after;
    returned = std::move(kept);
    return Completion::Normal;
  }

 private:
  std::vector<std::pair<TryClause, List>> clauses_;
  std::optional<std::pair<TryClause, List>> finally_;
};

}  // namespace Wendril::Core
