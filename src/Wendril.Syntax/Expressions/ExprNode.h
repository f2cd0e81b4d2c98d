// The base of every expression tree node, and the one table of node kinds.
// Trees are built by ExpressionParser, never changed afterwards, and shared
// (interpreter, analyzer, formatter) through std::shared_ptr<const ExprNode>.
#pragma once

#include <memory>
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
using ExprPtr = std::shared_ptr<const ExprNode>;

// Text fields of nodes are views: into the parsed text, into decoded literal
// text kept with the parse's nodes, or into static literals. A parsed node's
// own allocation keeps what it views alive; a node made outside a parse (a
// rewrite) keeps it through `Storage`. So any subtree can be held on its own
// without copying names.
using NodeText = std::u16string_view;
// A text that may be absent (null in the tree's contract), distinct from empty.
using OptionalText = std::optional<std::u16string_view>;

class ExprNode {
 public:
  explicit ExprNode(ExprKind kind) : NodeKind(kind) {}
  virtual ~ExprNode() = default;
  ExprNode(const ExprNode&) = default;
  ExprNode& operator=(const ExprNode&) = delete;

  const ExprKind NodeKind;
  // Set only by the parser, before the node is handed out.
  TextSpan Span{};
  std::shared_ptr<const void> Storage;

  // The direct sub-expressions in source order; an absent optional part is a
  // null entry, which every consumer skips.
  virtual std::vector<const ExprNode*> Children() const { return {}; }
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
