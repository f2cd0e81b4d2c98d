// The node classes of the expression tree: one per construct of the
// language, each a plain record of its parts. The parser makes them; the
// interpreter, analyzer, formatter and editor features walk them.
#pragma once

#include <cstdint>

#include "Wendril.Syntax/Expressions/ExprNode.h"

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
  std::shared_ptr<const Syntax::Template> Template;
  LiteralKind Kind = LiteralKind::Number;
  std::vector<const ExprNode*> Children() const override;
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
  ExprPtr Value;
  bool IsFlag = false;
  TextSpan NameSpan{};
  std::vector<const ExprNode*> Children() const override { return {Value.get()}; }
};

using ArgumentPtr = std::shared_ptr<const ArgumentNode>;

// The bracketed arguments of a call; shared by the call nodes that read it.
struct ArgumentList {
  std::vector<ArgumentPtr> Items;
  // The closing ")" was found.
  bool Closed = false;
  TextSpan Span{};
};

using ArgumentListPtr = std::shared_ptr<const ArgumentList>;

class CommandCallNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(CommandCall)
  NodeText Name;
  // Null for a command written without brackets.
  ArgumentListPtr ArgumentList;
  TextSpan NameSpan{};
  const std::vector<ArgumentPtr>& Arguments() const;
  std::vector<const ExprNode*> Children() const override;
};

class MethodCallNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(MethodCall)
  ExprPtr Target;
  NodeText Name;
  // Null when the "(" after the name is missing.
  ArgumentListPtr ArgumentList;
  TextSpan NameSpan{};
  const std::vector<ArgumentPtr>& Arguments() const;
  std::vector<const ExprNode*> Children() const override;
};

class CallNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Call)
  ExprPtr Callee;
  // Never null.
  ArgumentListPtr ArgumentList;
  std::vector<const ExprNode*> Children() const override;
};

class MemberNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Member)
  ExprPtr Target;
  NodeText Name;
  bool NullSafe = false;
  TextSpan NameSpan{};
  // "config.app.name" for plain dots on an identifier other than "_".
  std::optional<std::u16string> DottedName() const;
  std::vector<const ExprNode*> Children() const override { return {Target.get()}; }
};

class IndexNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Index)
  ExprPtr Target;
  ExprPtr Index;
  std::vector<const ExprNode*> Children() const override { return {Target.get(), Index.get()}; }
};

class CastNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Cast)
  ExprPtr Operand;
  // The type exactly as written; empty when missing.
  NodeText TypeSource;
  TextSpan TypeSpan{};
  TextSpan AsSpan{};
  std::vector<const ExprNode*> Children() const override { return {Operand.get()}; }
};

class UnaryNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Unary)
  // "-", "+" or "not" (for both not and !).
  NodeText Operator;
  ExprPtr Operand;
  std::vector<const ExprNode*> Children() const override { return {Operand.get()}; }
};

class BinaryNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Binary)
  // Canonical: "==" for eq, "or" for ||, ...
  NodeText Operator;
  NodeText Written;
  ExprPtr Left;
  ExprPtr Right;
  TextSpan OperatorSpan{};
  std::vector<const ExprNode*> Children() const override { return {Left.get(), Right.get()}; }
};

using BinaryPtr = std::shared_ptr<const BinaryNode>;

class ChainNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Chain)
  std::vector<ExprPtr> Operands;
  // Each link's Left and Right are the very nodes of Operands.
  std::vector<BinaryPtr> Links;
  std::vector<const ExprNode*> Children() const override;
};

class CatchExpressionNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(CatchExpression)
  ExprPtr Expression;
  ExprPtr Fallback;
  OptionalText ErrorType;
  NodeText Binding = u"err";
  TextSpan ErrorTypeSpan{};
  TextSpan BindingSpan{};
  std::vector<const ExprNode*> Children() const override {
    return {Expression.get(), Fallback.get()};
  }
};

class TryEachNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(TryEach)
  ExprPtr Subject;
  std::vector<ExprPtr> Candidates;
  ExprPtr Fallback;
  std::vector<const ExprNode*> Children() const override;
};

class ThrowNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Throw)
  OptionalText ErrorType;
  ExprPtr Message;
  ExprPtr Value;
  TextSpan ErrorTypeSpan{};
  std::vector<const ExprNode*> Children() const override { return {Message.get(), Value.get()}; }
};

class ConditionalNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Conditional)
  ExprPtr Condition;
  ExprPtr WhenTrue;
  ExprPtr WhenFalse;
  std::vector<const ExprNode*> Children() const override {
    return {Condition.get(), WhenTrue.get(), WhenFalse.get()};
  }
};

class PipeNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Pipe)
  ExprPtr Left;
  ExprPtr Right;
  std::vector<const ExprNode*> Children() const override { return {Left.get(), Right.get()}; }
};

class ParameterNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Parameter)
  NodeText Name;
  // Null when no type is written.
  OptionalText TypeSource;
  TextSpan TypeSpan{};
};

using ParameterPtr = std::shared_ptr<const ParameterNode>;

class LambdaNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Lambda)
  std::vector<ParameterPtr> Parameters;
  ExprPtr Body;
  OptionalText ItemMember;
  bool IsItemFunction = false;
  TextSpan ItemMemberSpan{};
  // The shorthand is ".name" and nothing else.
  bool IsBareDot() const;
  std::vector<const ExprNode*> Children() const override;
};

// The unparsed "{ ... }" body of a block lambda or block match arm.
class FunctionBlockNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(FunctionBlock)
};

class ListNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(List)
  std::vector<ExprPtr> Items;
  std::vector<const ExprNode*> Children() const override;
};

class MapEntryNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(MapEntry)
  NodeText Key;
  ExprPtr Value;
  TextSpan KeySpan{};
  std::vector<const ExprNode*> Children() const override { return {Value.get()}; }
};

using MapEntryPtr = std::shared_ptr<const MapEntryNode>;

class MapNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Map)
  std::vector<MapEntryPtr> Entries;
  std::vector<const ExprNode*> Children() const override;
};

class RangeNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Range)
  ExprPtr Start;
  ExprPtr End;
  ExprPtr Step;
  bool Inclusive = false;
  TextSpan OperatorSpan{};
  std::vector<const ExprNode*> Children() const override {
    return {Start.get(), End.get(), Step.get()};
  }
};

class MatchArmNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(MatchArm)
  // Empty for "_ =>".
  std::vector<ExprPtr> Patterns;
  ExprPtr Guard;
  ExprPtr Body;
  std::vector<const ExprNode*> Children() const override;
};

using MatchArmPtr = std::shared_ptr<const MatchArmNode>;

class MatchNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Match)
  ExprPtr Subject;
  std::vector<MatchArmPtr> Arms;
  std::vector<const ExprNode*> Children() const override;
};

class AssignmentNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Assignment)
  OptionalText Name;
  ExprPtr Target;
  NodeText Operator;
  ExprPtr Value;
  TextSpan NameSpan{};
  std::vector<const ExprNode*> Children() const override { return {Target.get(), Value.get()}; }
};

// The place of an expression that failed to parse.
class ErrorNode final : public ExprNode {
 public:
  WENDRIL_NODE_HEAD(Error)
};

#undef WENDRIL_NODE_HEAD

}  // namespace Wendril::Syntax
