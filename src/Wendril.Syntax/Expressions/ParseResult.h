// The result of one expression parse: the text, the parsed roots, the arena
// that owns them and the errors (the parser's own first error and any errors
// of templates inside string literals). Built once and never changed;
// callers may cache it, and copies share the one arena.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Wendril.Syntax/Expressions/ExprNode.h"
#include "Wendril.Syntax/Expressions/NodeArena.h"
#include "Wendril.Syntax/Expressions/SyntaxError.h"

namespace Wendril::Syntax {

struct ParseResult {
  // The text that was given; null stays null.
  std::shared_ptr<const std::u16string> Text;
  // Owns every node of the parse (and keeps Text): the roots and whatever
  // they point at stay valid while any copy of it is held.
  std::shared_ptr<const NodeArena> Arena;
  NodeList<ExprNode> Nodes;
  std::vector<SyntaxError> Errors;
  // Tokens read, by this parse and the parses of its strings' parts: tests
  // hold it to a small multiple of the text's length, so a construct read
  // again and again shows up without a clock.
  int64_t Steps = 0;

  // The first root, or null.
  ExprPtr Root() const { return Nodes.empty() ? nullptr : Nodes.front(); }
};

}  // namespace Wendril::Syntax
