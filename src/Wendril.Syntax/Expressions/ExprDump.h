// A compact one-line print of an expression tree, for tests and debugging:
// (+ 2 (* 3 4)), (chain 0 <= $n < 10), (-> $name upper ()). With spans, each
// node is followed by @start:length.
#pragma once

#include <string>

#include "Wendril.Syntax/Expressions/ExprNode.h"

namespace Wendril::Syntax {

struct ExprDump {
  static std::u16string Dump(const ExprNode* node, bool spans = false);
};

}  // namespace Wendril::Syntax
