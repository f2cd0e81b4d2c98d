// The node classes of the expression tree: one per construct of the
// language, each a plain record of its parts held by plain pointers and
// arena lists. The parser makes them; the interpreter, analyzer, formatter
// and editor features walk them.
#pragma once

#include <cstdint>

#include "Wendril.Syntax/Expressions/ExprNode.h"
#include "Wendril.Syntax/Expressions/NodeList.h"

namespace Wendril::Syntax {

class Template;

enum class LiteralKind : int {
  Number,
  String,
  Bool,
  Null,
  Regex,
  Email,
  Uuid,
  Url,
  Duration,
  SlashPath,
  FilePath,
};

struct LiteralKinds {
  // The name users see in messages and type inference; "null" for any value
  // outside the enumeration.
  static std::u16string_view TypeName(LiteralKind kind);
};

// The reserved item name of leading-dot shorthands: NUL then "item", which no
// source text can spell.
inline constexpr std::u16string_view ReservedItemName{u"\0item", 5};

#define WENDRIL_NODE_HEAD(k)                          \
  static constexpr ExprKind StaticKind = ExprKind::k; \
  k##Node() : ExprNode(ExprKind::k) {}

class LiteralNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Literal)
  OptionalText BlockTag;
  NodeText Text;
  // Kept alive by the arena; null unless the text fills in values.
  const Syntax::Template* Template = nullptr;
  LiteralKind Kind = LiteralKind::Number;
};

class VariableNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Variable)
  NodeText Name;
  // The name without the leading "$": the last Name.size() units of Span.
  TextSpan NameSpan() const;
};

class IdentifierNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Identifier)
  NodeText Name;
};

class ArgumentNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Argument)
  OptionalText Name;
  ExprPtr Value = nullptr;
  bool IsFlag = false;
  TextSpan NameSpan{};
};

using ArgumentPtr = const ArgumentNode*;

// The bracketed arguments of a call, in the arena with the nodes.
struct ArgumentList {
  NodeList<ArgumentNode> Items;
  // The closing ")" was found.
  bool Closed = false;
  TextSpan Span{};
};

using ArgumentListPtr = const ArgumentList*;

class CommandCallNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(CommandCall)
  NodeText Name;
  // Null for a command written without brackets.
  ArgumentListPtr ArgumentList = nullptr;
  TextSpan NameSpan{};
  NodeList<ArgumentNode> Arguments() const;
};

class MethodCallNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(MethodCall)
  ExprPtr Target = nullptr;
  NodeText Name;
  // Null when the "(" after the name is missing.
  ArgumentListPtr ArgumentList = nullptr;
  TextSpan NameSpan{};
  NodeList<ArgumentNode> Arguments() const;
};

class CallNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Call)
  ExprPtr Callee = nullptr;
  // Never null.
  ArgumentListPtr ArgumentList = nullptr;
};

class MemberNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Member)
  ExprPtr Target = nullptr;
  NodeText Name;
  bool NullSafe = false;
  TextSpan NameSpan{};
  // "config.app.name" for plain dots on an identifier other than "_".
  std::optional<std::u16string> DottedName() const;
};

class IndexNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Index)
  ExprPtr Target = nullptr;
  ExprPtr Index = nullptr;
};

class CastNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Cast)
  ExprPtr Operand = nullptr;
  // The type exactly as written; empty when missing.
  NodeText TypeSource;
  TextSpan TypeSpan{};
  TextSpan AsSpan{};
};

class UnaryNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Unary)
  // "-", "+" or "not" (for both not and !).
  NodeText Operator;
  ExprPtr Operand = nullptr;
};

class BinaryNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Binary)
  // Canonical: "==" for eq, "or" for ||, ...
  NodeText Operator;
  NodeText Written;
  ExprPtr Left = nullptr;
  ExprPtr Right = nullptr;
  TextSpan OperatorSpan{};
};

using BinaryPtr = const BinaryNode*;

class ChainNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Chain)
  NodeList<ExprNode> Operands;
  // Each link's Left and Right are the very nodes of Operands.
  NodeList<BinaryNode> Links;
};

class CatchExpressionNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(CatchExpression)
  ExprPtr Expression = nullptr;
  ExprPtr Fallback = nullptr;
  OptionalText ErrorType;
  NodeText Binding = u"err";
  TextSpan ErrorTypeSpan{};
  TextSpan BindingSpan{};
};

class TryEachNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(TryEach)
  ExprPtr Subject = nullptr;
  NodeList<ExprNode> Candidates;
  ExprPtr Fallback = nullptr;
};

class ThrowNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Throw)
  OptionalText ErrorType;
  ExprPtr Message = nullptr;
  ExprPtr Value = nullptr;
  TextSpan ErrorTypeSpan{};
};

class ConditionalNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Conditional)
  ExprPtr Condition = nullptr;
  ExprPtr WhenTrue = nullptr;
  ExprPtr WhenFalse = nullptr;
};

class PipeNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Pipe)
  ExprPtr Left = nullptr;
  ExprPtr Right = nullptr;
};

class ParameterNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Parameter)
  NodeText Name;
  // Null when no type is written.
  OptionalText TypeSource;
  TextSpan TypeSpan{};
};

using ParameterPtr = const ParameterNode*;

class LambdaNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Lambda)
  NodeList<ParameterNode> Parameters;
  ExprPtr Body = nullptr;
  OptionalText ItemMember;
  bool IsItemFunction = false;
  TextSpan ItemMemberSpan{};
  // The shorthand is ".name" and nothing else.
  bool IsBareDot() const;
};

// The unparsed "{ ... }" body of a block lambda or block match arm.
class FunctionBlockNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(FunctionBlock)
};

class ListNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(List)
  NodeList<ExprNode> Items;
};

class MapEntryNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(MapEntry)
  NodeText Key;
  ExprPtr Value = nullptr;
  TextSpan KeySpan{};
};

using MapEntryPtr = const MapEntryNode*;

class MapNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Map)
  NodeList<MapEntryNode> Entries;
};

class RangeNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Range)
  ExprPtr Start = nullptr;
  ExprPtr End = nullptr;
  ExprPtr Step = nullptr;
  bool Inclusive = false;
  TextSpan OperatorSpan{};
};

class MatchArmNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(MatchArm)
  // Empty for "_ =>".
  NodeList<ExprNode> Patterns;
  ExprPtr Guard = nullptr;
  ExprPtr Body = nullptr;
};

using MatchArmPtr = const MatchArmNode*;

class MatchNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Match)
  ExprPtr Subject = nullptr;
  NodeList<MatchArmNode> Arms;
};

class AssignmentNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Assignment)
  OptionalText Name;
  ExprPtr Target = nullptr;
  NodeText Operator;
  ExprPtr Value = nullptr;
  TextSpan NameSpan{};
};

// The place of an expression that failed to parse.
class ErrorNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Error)
};

#undef WENDRIL_NODE_HEAD

namespace ExprChildren {

template <typename Visit, typename T>
void All(Visit& visit, const NodeList<T>& list) {
  for (const T* item : list) visit(static_cast<const ExprNode*>(item));
}

template <typename Visit>
void Arguments(Visit& visit, const ArgumentList* list) {
  if (list) All(visit, list->Items);
}

// The template's expression parts; out of line, as Template is not complete
// here.
void OfTemplate(const Syntax::Template& path, void (*visit)(void*, const ExprNode*), void* state);

}  // namespace ExprChildren

template <typename Visit>
void ExprNode::ForEachChild(Visit&& visit) const {
  switch (NodeKind) {
    case ExprKind::Literal: {
      const auto& n = static_cast<const LiteralNode&>(*this);
      if (n.Template) {
        ExprChildren::OfTemplate(
            *n.Template,
            [](void* state, const ExprNode* child) { (*static_cast<Visit*>(state))(child); },
            &visit);
      }
      return;
    }
    case ExprKind::Variable:
    case ExprKind::Identifier:
    case ExprKind::Parameter:
    case ExprKind::FunctionBlock:
    case ExprKind::Error:
      return;
    case ExprKind::Argument:
      visit(static_cast<const ArgumentNode&>(*this).Value);
      return;
    case ExprKind::CommandCall:
      ExprChildren::Arguments(visit, static_cast<const CommandCallNode&>(*this).ArgumentList);
      return;
    case ExprKind::MethodCall: {
      const auto& n = static_cast<const MethodCallNode&>(*this);
      visit(n.Target);
      ExprChildren::Arguments(visit, n.ArgumentList);
      return;
    }
    case ExprKind::Call: {
      const auto& n = static_cast<const CallNode&>(*this);
      visit(n.Callee);
      ExprChildren::Arguments(visit, n.ArgumentList);
      return;
    }
    case ExprKind::Member:
      visit(static_cast<const MemberNode&>(*this).Target);
      return;
    case ExprKind::Index: {
      const auto& n = static_cast<const IndexNode&>(*this);
      visit(n.Target);
      visit(n.Index);
      return;
    }
    case ExprKind::Cast:
      visit(static_cast<const CastNode&>(*this).Operand);
      return;
    case ExprKind::Unary:
      visit(static_cast<const UnaryNode&>(*this).Operand);
      return;
    case ExprKind::Chain:
      ExprChildren::All(visit, static_cast<const ChainNode&>(*this).Operands);
      return;
    case ExprKind::Binary: {
      const auto& n = static_cast<const BinaryNode&>(*this);
      visit(n.Left);
      visit(n.Right);
      return;
    }
    case ExprKind::CatchExpression: {
      const auto& n = static_cast<const CatchExpressionNode&>(*this);
      visit(n.Expression);
      visit(n.Fallback);
      return;
    }
    case ExprKind::TryEach: {
      const auto& n = static_cast<const TryEachNode&>(*this);
      visit(n.Subject);
      ExprChildren::All(visit, n.Candidates);
      if (n.Fallback) visit(n.Fallback);
      return;
    }
    case ExprKind::Throw: {
      const auto& n = static_cast<const ThrowNode&>(*this);
      visit(n.Message);
      visit(n.Value);
      return;
    }
    case ExprKind::Conditional: {
      const auto& n = static_cast<const ConditionalNode&>(*this);
      visit(n.Condition);
      visit(n.WhenTrue);
      visit(n.WhenFalse);
      return;
    }
    case ExprKind::Pipe: {
      const auto& n = static_cast<const PipeNode&>(*this);
      visit(n.Left);
      visit(n.Right);
      return;
    }
    case ExprKind::Lambda: {
      const auto& n = static_cast<const LambdaNode&>(*this);
      ExprChildren::All(visit, n.Parameters);
      visit(n.Body);
      return;
    }
    case ExprKind::List:
      ExprChildren::All(visit, static_cast<const ListNode&>(*this).Items);
      return;
    case ExprKind::MapEntry:
      visit(static_cast<const MapEntryNode&>(*this).Value);
      return;
    case ExprKind::Map:
      ExprChildren::All(visit, static_cast<const MapNode&>(*this).Entries);
      return;
    case ExprKind::Range: {
      const auto& n = static_cast<const RangeNode&>(*this);
      visit(n.Start);
      visit(n.End);
      visit(n.Step);
      return;
    }
    case ExprKind::MatchArm: {
      const auto& n = static_cast<const MatchArmNode&>(*this);
      ExprChildren::All(visit, n.Patterns);
      visit(n.Guard);
      visit(n.Body);
      return;
    }
    case ExprKind::Match: {
      const auto& n = static_cast<const MatchNode&>(*this);
      visit(n.Subject);
      ExprChildren::All(visit, n.Arms);
      return;
    }
    case ExprKind::Assignment: {
      const auto& n = static_cast<const AssignmentNode&>(*this);
      visit(n.Target);
      visit(n.Value);
      return;
    }
  }
}

}  // namespace Wendril::Syntax
