// The values and truths the evaluator's callers take without entering Evaluate or Truth: a
// constant, a variable at its hint, a member of a variable's map or record read in place, a
// number tree, a plain call of the user function at its site's hint, a comparison of number
// trees. Each counts its steps and locates its errors as Evaluate does, and hands anything else
// to it. Used where a call binds its arguments, a return gives its value, an operator reads an
// operand and an if decides.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/NumberTrees.h"
#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"

namespace Wendril::Core {

// A constant, a variable at its hint, a member read in place, a number tree and a plain call at
// its hint give their values here, their steps counted as Evaluate counts them; anything else
// goes to Evaluate. A limit reached at a node's own step leaves unlocated, as it leaves Evaluate
// before the node's handling; what leaves a call or a member read is located at it.
[[gnu::always_inline]] inline Value Interpreter::EvaluateDirect(const ExprPlan& node, Scope& scope,
                                                                const EvalContext& context) {
  if (const Value* value = Borrowed(node, scope)) return *value;
  if (node.NumberNodes != 0 && node.Op == ExprOp::Binary && StepsClear(node.NumberNodes)) {
    if (Value value; NumberTrees::Root(node, scope, value)) return value;
    TakeBackSteps(node.NumberNodes);
  } else if (node.Op == ExprOp::CommandCall && node.PlainArguments && node.Inclusive) {
    // The callee's error completion is thrown past the call's own placing, which it needs no
    // more.
    Value result;
    if (CallDirect(node, scope, context, result) == Completion::Error) [[unlikely]]
      RaiseOn();
    return result;
  } else if (node.Op == ExprOp::Member) {
    if (Value value; MemberDirect(node, scope, context, value)) return value;
  }
  return Evaluate(node, scope, context);
}

[[gnu::always_inline]] inline Completion Interpreter::CallDirect(const ExprPlan& node, Scope& scope,
                                                                 const EvalContext& context,
                                                                 Value& out) {
  Step();
  Completion flow = Completion::Normal;
  try {
    if (CallAtHint(node, scope, context, out, &flow)) return flow;
  } catch (WendrilException& error) {
    NodeLeft(error, node, context);
    throw;
  } catch (...) {
    Relocate(node, context);
  }
  // A call the hint does not serve: Evaluate's, its step counted once.
  out = EvaluateCounted(node, scope, context);
  return Completion::Normal;
}

[[gnu::always_inline]] inline Completion Interpreter::FinishDirect(const ExprPlan& node,
                                                                   Scope& scope,
                                                                   const EvalContext& context,
                                                                   Value& out) {
  if (node.Op == ExprOp::CommandCall && node.PlainArguments && node.Inclusive) {
    return CallDirect(node, scope, context, out);
  }
  if (node.Op == ExprOp::Binary && IsArithmetic(node.Binary)) {
    if (node.NumberNodes != 0 && StepsClear(node.NumberNodes)) {
      if (NumberTrees::Root(node, scope, out)) return Completion::Normal;
      TakeBackSteps(node.NumberNodes);
    }
    return OperatorFinishing(node, scope, context, out);
  }
  if (node.Op == ExprOp::Member) {
    if (MemberDirect(node, scope, context, out)) return Completion::Normal;
    return MemberFinishing(node, scope, context, out);
  }
  if (node.Op == ExprOp::MethodCall) return MethodFinishing(node, scope, context, out);
  out = EvaluateDirect(node, scope, context);
  return Completion::Normal;
}

// A comparison rooting a number tree decides here, its steps counted as Truth counts them, the
// truth in `taken`; false, nothing counted, when the general path must decide.
[[gnu::always_inline]] inline bool Interpreter::NumberTruth(const ExprPlan& node, Scope& scope,
                                                            bool& taken) {
  if (node.NumberNodes != 0 && node.Op == ExprOp::Binary && IsComparison(node.Binary) &&
      StepsClear(node.NumberNodes)) {
    double a, b;
    if (NumberTrees::Operand(*node.A, scope, a) && NumberTrees::Operand(*node.B, scope, b)) {
      taken = PlainNumbers::Compared(node.Binary, a, b);
      return true;
    }
    TakeBackSteps(node.NumberNodes);
  }
  return false;
}

// A comparison rooting a number tree decides here; anything else goes to Truth.
[[gnu::always_inline]] inline bool Interpreter::TruthDirect(const ExprPlan& node, Scope& scope,
                                                            const EvalContext& context) {
  bool taken;
  if (NumberTruth(node, scope, taken)) return taken;
  return Truth(node, scope, context);
}

[[gnu::always_inline]] inline Completion Interpreter::TruthFinishing(const ExprPlan& node,
                                                                     Scope& scope,
                                                                     const EvalContext& context,
                                                                     bool& taken) {
  if (NumberTruth(node, scope, taken)) return Completion::Normal;
  return CompareFinishing(node, scope, context, taken);
}

}  // namespace Wendril::Core
