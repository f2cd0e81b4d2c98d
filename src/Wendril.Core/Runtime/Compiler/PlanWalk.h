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

// A statement of a lambda's block body that finds every name it reads in its expressions and
// binds none of its own: do, echo, return, and if, elif and else holding only such statements.
bool PlainStatement(const ElementPlan& element);

// Walks the expressions of a block of plain statements; false, having walked part of it, when
// the block holds any other statement.
template <class Visitor>
bool WalkStatements(const StatementList& body, Visitor& visit) {
  for (const ElementPlan* element : body) {
    if (!PlainStatement(*element)) return false;
    for (const AttributePlan& attribute : element->Attributes) Walk(attribute.Expression, visit);
    Walk(element->ContentExpression, visit);
    for (const ExprPlan* statement : element->ContentStatements) Walk(statement, visit);
    if (!WalkStatements(element->Children, visit)) return false;
  }
  return true;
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
