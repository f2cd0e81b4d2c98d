// The clauses of a try compiled over the slots of the body around it, for both tiers: each
// catch at a level of its own that holds the error under its name, and finally at another. They
// run as the interpreter's try runs its clauses (CatchClauses::Handle, CoreHandlers::Try), so a
// clause may store into the body's variables without sending the body to scope blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/Compiled.h"

namespace Wendril::Core {

class FastBlocks;
class Lex;
class WendrilException;
struct ElementPlan;

class TryClauses {
 public:
  // The clauses of `element`, whose levels the region planned inside `level` (DeclareTry).
  TryClauses(FastBlocks& blocks, const ElementPlan& element, Lex& level);
  // Runs the first clause that takes the error (its types, then its when over the bound error):
  // true, with how its statements ended in `flow`. The error is the thread's handled one
  // meanwhile, so a bare throw inside raises it again. A when's or a statement's error is
  // thrown.
  bool Catch(Env& env, const WendrilException& error, Completion& flow) const;
  bool HasFinally() const { return finally_.has_value(); }
  // Runs finally: Normal when it ended normally, the value a return of the body or a clause
  // left kept for it; else how it ended, which takes the place of the try's flow.
  Completion Finally(Env& env) const;

 private:
  struct Block {
    std::vector<std::int32_t> Reset;
    std::vector<const Statement*> Statements;
  };
  struct Clause {
    const ElementPlan* Element = nullptr;
    std::int32_t Slot = -1;
    const Expr* When = nullptr;
    Block Body;
  };
  std::vector<Clause> clauses_;
  std::optional<Block> finally_;
};

}  // namespace Wendril::Core
