#include "Wendril.Syntax/Expressions/ExprNodes.h"

#include "Wendril.Syntax/Expressions/Template.h"

namespace Wendril::Syntax {

namespace {

const std::vector<ArgumentPtr>& NoArguments() {
  static const std::vector<ArgumentPtr> none;
  return none;
}

void AddArguments(std::vector<const ExprNode*>& out, const ArgumentListPtr& list) {
  if (!list) return;
  for (const auto& item : list->Items) out.push_back(item.get());
}

template <typename List>
std::vector<const ExprNode*> All(const List& list) {
  std::vector<const ExprNode*> out;
  out.reserve(list.size());
  for (const auto& item : list) out.push_back(item.get());
  return out;
}

}  // namespace

std::vector<const ExprNode*> ExprNode::DescendantsAndSelf() const {
  std::vector<const ExprNode*> out;
  std::vector<const ExprNode*> stack{this};
  while (!stack.empty()) {
    const ExprNode* node = stack.back();
    stack.pop_back();
    out.push_back(node);
    auto children = node->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (*it) stack.push_back(*it);
    }
  }
  return out;
}

std::u16string_view ExprKindName(ExprKind kind) {
  switch (kind) {
#define WENDRIL_EXPR_KIND_NAME(k) \
  case ExprKind::k:               \
    return u## #k;
    WENDRIL_EXPR_KINDS(WENDRIL_EXPR_KIND_NAME)
#undef WENDRIL_EXPR_KIND_NAME
  }
  return u"";
}

std::u16string_view LiteralKinds::TypeName(LiteralKind kind) {
  switch (kind) {
    case LiteralKind::Number:
      return u"number";
    case LiteralKind::String:
      return u"string";
    case LiteralKind::Bool:
      return u"bool";
    case LiteralKind::Null:
      return u"null";
    case LiteralKind::Regex:
      return u"regex";
    case LiteralKind::Email:
      return u"email";
    case LiteralKind::Uuid:
      return u"uuid";
    case LiteralKind::Url:
      return u"url";
    case LiteralKind::Duration:
      return u"duration";
    case LiteralKind::SlashPath:
      return u"slash_path";
    case LiteralKind::FilePath:
      return u"file_path";
  }
  return u"null";
}

std::vector<const ExprNode*> LiteralNode::Children() const {
  std::vector<const ExprNode*> out;
  if (!Template) return out;
  for (const auto* segment : Template->Expressions()) {
    if (auto root = segment->Expression.Root()) out.push_back(root.get());
  }
  return out;
}

TextSpan VariableNode::NameSpan() const {
  int32_t length = static_cast<int32_t>(Name.size());
  if (length > Span.Length) length = Span.Length;
  if (length < 0) length = 0;
  return TextSpan{Span.Start + Span.Length - length, length};
}

const std::vector<ArgumentPtr>& CommandCallNode::Arguments() const {
  return ArgumentList ? ArgumentList->Items : NoArguments();
}

std::vector<const ExprNode*> CommandCallNode::Children() const {
  std::vector<const ExprNode*> out;
  AddArguments(out, ArgumentList);
  return out;
}

const std::vector<ArgumentPtr>& MethodCallNode::Arguments() const {
  return ArgumentList ? ArgumentList->Items : NoArguments();
}

std::vector<const ExprNode*> MethodCallNode::Children() const {
  std::vector<const ExprNode*> out{Target.get()};
  AddArguments(out, ArgumentList);
  return out;
}

std::vector<const ExprNode*> CallNode::Children() const {
  std::vector<const ExprNode*> out{Callee.get()};
  AddArguments(out, ArgumentList);
  return out;
}

std::optional<std::u16string> MemberNode::DottedName() const {
  if (NullSafe || !Target) return std::nullopt;
  std::u16string head;
  if (const auto* identifier = Target->As<IdentifierNode>()) {
    if (identifier->Name == u"_") return std::nullopt;
    head = std::u16string(identifier->Name);
  } else if (const auto* member = Target->As<MemberNode>()) {
    auto inner = member->DottedName();
    if (!inner) return std::nullopt;
    head = std::move(*inner);
  } else {
    return std::nullopt;
  }
  head += u'.';
  head += Name;
  return head;
}

std::vector<const ExprNode*> ChainNode::Children() const { return All(Operands); }

std::vector<const ExprNode*> TryEachNode::Children() const {
  std::vector<const ExprNode*> out{Subject.get()};
  for (const auto& candidate : Candidates) out.push_back(candidate.get());
  if (Fallback) out.push_back(Fallback.get());
  return out;
}

bool LambdaNode::IsBareDot() const {
  if (!ItemMember || !Body) return false;
  const auto* member = Body->As<MemberNode>();
  if (!member || !member->Target) return false;
  const auto* item = member->Target->As<VariableNode>();
  return item && item->Name == ReservedItemName;
}

std::vector<const ExprNode*> LambdaNode::Children() const {
  std::vector<const ExprNode*> out = All(Parameters);
  out.push_back(Body.get());
  return out;
}

std::vector<const ExprNode*> ListNode::Children() const { return All(Items); }

std::vector<const ExprNode*> MapNode::Children() const { return All(Entries); }

std::vector<const ExprNode*> MatchArmNode::Children() const {
  std::vector<const ExprNode*> out = All(Patterns);
  out.push_back(Guard.get());
  out.push_back(Body.get());
  return out;
}

std::vector<const ExprNode*> MatchNode::Children() const {
  std::vector<const ExprNode*> out{Subject.get()};
  for (const auto& arm : Arms) out.push_back(arm.get());
  return out;
}

}  // namespace Wendril::Syntax
