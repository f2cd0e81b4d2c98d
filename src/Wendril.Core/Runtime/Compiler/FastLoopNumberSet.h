// The store of a number local (`var = e`; `var += e` is a store of the sum)
// made for the type of the node that computes e, so that the node runs
// inlined. Made by each number node (FastLoopExpressions.cpp); as the whole
// body of a counted loop over whole numbers it runs its turns itself.
#pragma once

#include "Wendril.Core/Runtime/Compiler/FastLoopWholeSet.h"

namespace Wendril::Core::FastLoops {

template <class E>
class NumberSet final : public FStmt {
 public:
  NumberSet(const Stmt& shape, std::int32_t var, const E* value)
      : FStmt(shape), var_(var), value_(value) {
    TurnsAlone = true;
  }

  Completion Run(Frame& f) const override {
    double r;
    f.Extra = 0;
    try {
      r = value_->E::N(f);
    } catch (const Bail&) {
      return f.Around(S, [&] { return General(f); });
    }
    if (!f.Counted(Steps)) return f.Near(S, [&] { return General(f); });
    f.Locals[var_].N = r;
    return Completion::Normal;
  }

  void WholeTurns(Frame& f, const WholeRange& range, std::int64_t& at) const override {
    double* const target = &f.Locals[var_].N;
    WithNode(value_, [&](const auto node) {
      Stretch(
          f, range, at, Steps, [node, &f] { return NodeAt(node).E::N(f); },
          [target](double r) { *target = r; });
    });
  }

 private:
  std::int32_t var_;
  const E* value_;
};

template <class D>
FStmt* NNode<D>::SetOf(Plan& plan, const Stmt& stmt, std::int32_t var) const {
  return plan.Make<NumberSet<D>>(stmt, var, static_cast<const D*>(this));
}

}  // namespace Wendril::Core::FastLoops
