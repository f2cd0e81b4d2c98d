// Reads a script of the code form (.wendril) into the same markup tree that
// the markup parser makes of the XML form, one element per statement or
// declaration, expressions kept as their source text. Never throws: every
// problem becomes a diagnostic and the tree is always complete.
#pragma once

#include <memory>

#include "Wendril.Syntax/Markup/MarkupDocument.h"

namespace Wendril::Syntax {

struct CodeParser {
  static MarkupDocument Parse(std::shared_ptr<const SourceText> source);
  // The diagnostic's first fix rewrites a match arm ("Write it as an arm").
  static bool IsArmFix(const Diagnostic& diagnostic);
};

}  // namespace Wendril::Syntax
