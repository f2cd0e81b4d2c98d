// The base of every expression tree node, and the one table of node kinds.
// Trees are built by ExpressionParser in one parse's NodeArena, never changed
// afterwards, and shared (interpreter, analyzer, formatter) by holding the
// arena: nodes point at each other with plain pointers that live as long as it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

// X(kind): every node class is <kind>Node.
#define WENDRIL_EXPR_KINDS(X) \
  X(Literal)                  \
  X(Variable)                 \
  X(Identifier)               \
  X(Argument)                 \
  X(CommandCall)              \
  X(MethodCall)               \
  X(Call)                     \
  X(Member)                   \
  X(Index)                    \
  X(Cast)                     \
  X(Unary)                    \
  X(Chain)                    \
  X(Binary)                   \
  X(CatchExpression)          \
  X(TryEach)                  \
  X(Throw)                    \
  X(Conditional)              \
  X(Pipe)                     \
  X(Parameter)                \
  X(Lambda)                   \
  X(FunctionBlock)            \
  X(List)                     \
  X(MapEntry)                 \
  X(Map)                      \
  X(Range)                    \
  X(MatchArm)                 \
  X(Match)                    \
  X(Assignment)               \
  X(Error)

enum class ExprKind : unsigned char {
#define WENDRIL_EXPR_KIND_ENUM(k) k,
  WENDRIL_EXPR_KINDS(WENDRIL_EXPR_KIND_ENUM)
#undef WENDRIL_EXPR_KIND_ENUM
};

class ExprNode;
// A node of a parsed tree: valid while its parse's arena is held (a
// ParseResult, or a copy of its Arena).
using ExprPtr = const ExprNode*;

// Text fields of nodes are views: into the parsed text or into decoded
// literal text, both kept by the parse's arena, or into static literals.
using NodeText = std::u16string_view;
// A text that may be absent (null in the tree's contract), distinct from empty.
using OptionalText = std::optional<std::u16string_view>;

// Nodes have no destructor to run: the arena frees them by blocks.
class ExprNode {
 public:
  explicit ExprNode(ExprKind kind) : NodeKind(kind) {}
  ExprNode(const ExprNode&) = default;
  ExprNode& operator=(const ExprNode&) = delete;

  const ExprKind NodeKind;
  // Set only by the parser, before the node is handed out.
  TextSpan Span{};

  // Calls visit(const ExprNode*) for each direct sub-expression in source
  // order, without allocating; an absent optional part is a null, which
  // every consumer skips. Defined in ExprNodes.h.
  template <typename Visit>
  void ForEachChild(Visit&& visit) const;
  // Pre-order: the node itself, then each non-null child's walk.
  std::vector<const ExprNode*> DescendantsAndSelf() const;

  template <typename T>
  const T* As() const {
    return NodeKind == T::StaticKind ? static_cast<const T*>(this) : nullptr;
  }
  template <typename T>
  bool Is() const {
    return NodeKind == T::StaticKind;
  }
};

// The name users see for a node kind in dumps and messages ("Binary").
std::u16string_view ExprKindName(ExprKind kind);

}  // namespace Wendril::Syntax
