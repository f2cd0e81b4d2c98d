// Number trees (`ExprPlan::NumberNodes`) on doubles: number operators over variables, number
// constants, members of variables' maps and records and items of variables' lists, read in one
// pass. The evaluator runs them
// (Evaluate, Truth, DirectEvaluation.h); each caller counts the tree's steps and, when a tree
// declines, runs it node by node, which knows every case it declines.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/PlainNumbers.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"

namespace Wendril::Core::NumberTrees {

// An operator below a tree's root (Evaluate.cpp).
bool Inner(const ExprPlan& node, const Scope& scope, double& out);
// A member of a variable's map or record below a tree's root, read where the map holds it
// (Members.cpp): false when the general read must decide (a record whose type has private
// members among them) or the item is no number.
bool Member(const ExprPlan& node, const Scope& scope, double& out);
// An item of a variable's list (typed or not) by an index in range, the index a variable or a
// constant, below a tree's root (Members.cpp): false when the general read must decide (any
// other receiver, a negative index or one past the list) or the item is no number.
bool Item(const ExprPlan& node, const Scope& scope, double& out);

// An operand of a tree: false when a variable is not at its hint or holds no number, a member
// is not read in place or holds no number, or an operator leaves the exact doubles. A leaf is
// read in place: most operands are one.
[[gnu::always_inline]] inline bool Operand(const ExprPlan& node, const Scope& scope, double& out) {
  if (node.Op == ExprOp::Variable) {
    const Value* value = scope.PeekHinted(node.Name, node.SlotHint);
    if (!value || !value->IsNumber()) return false;
    out = value->AsNumber();
    return true;
  }
  if (node.Op == ExprOp::Constant) {
    out = node.Constant.AsNumber();
    return true;
  }
  if (node.Op == ExprOp::Member) return Member(node, scope, out);
  if (node.Op == ExprOp::Index) return Item(node, scope, out);
  return Inner(node, scope, out);
}

// A binary operator rooting a tree: its value (a number, or a comparison's boolean) in `out`, or
// false as Operand is.
[[gnu::always_inline]] inline bool Root(const ExprPlan& node, const Scope& scope, Value& out) {
  double a, b;
  if (!Operand(*node.A, scope, a) || !Operand(*node.B, scope, b)) return false;
  if (IsComparison(node.Binary)) {
    out = Value::Boolean(PlainNumbers::Compared(node.Binary, a, b));
    return true;
  }
  double r;
  if (!PlainNumbers::Arithmetic(node.Binary, a, b, r)) return false;
  out = Value::Number(r);
  return true;
}

}  // namespace Wendril::Core::NumberTrees
