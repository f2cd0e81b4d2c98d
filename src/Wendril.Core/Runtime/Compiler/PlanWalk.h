// Walks an expression plan and everything inside it, lambda bodies
// included; the visitor returns false to stop going deeper at a node.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/Plans.h"

namespace Wendril::Core::PlanWalk {

template <class Visitor>
void Walk(const ExprPlan* node, Visitor& visit) {
  if (!node || !visit(*node)) return;
  Walk(node->A, visit);
  Walk(node->B, visit);
  Walk(node->C, visit);
  for (const ExprPlan* item : node->Items) Walk(item, visit);
  for (const ArgumentPlan& argument : node->Arguments) Walk(argument.Value, visit);
  for (const MatchArmPlan& arm : node->Arms) {
    for (const ExprPlan* pattern : arm.Patterns) Walk(pattern, visit);
    Walk(arm.Guard, visit);
    Walk(arm.Body, visit);
  }
  if (node->Function) {
    for (const ParameterPlan& parameter : node->Function->Parameters) {
      Walk(parameter.Default, visit);
    }
    Walk(node->Function->Expression, visit);
  }
}

// Whether any node inside (the node itself included) satisfies the test.
template <class Test>
bool Any(const ExprPlan* node, Test test) {
  bool found = false;
  auto visit = [&](const ExprPlan& at) {
    if (found) return false;
    if (test(at)) {
      found = true;
      return false;
    }
    return true;
  };
  Walk(node, visit);
  return found;
}

}  // namespace Wendril::Core::PlanWalk
