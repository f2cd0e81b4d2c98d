/*
 * Holds the tree code that needs no template: the walk over a whole tree, the names of node and
 * literal kinds, and small questions that nodes answer from their own parts. The walk relies on
 * ForEachChild for child order, which in turn comes back to OfTemplate here for literals that fill
 * in values. Nothing here changes a node, so results are computed anew on each call.
 */
#include "Wendril.Syntax/Expressions/ExprNodes.h"

#include <algorithm>

#include "Wendril.Syntax/Expressions/Template.h"

namespace Wendril::Syntax {

// Uses its own stack instead of recursion, so a deep tree does not use up the call stack.
std::vector<const ExprNode*> ExprNode::DescendantsAndSelf() const {
  std::vector<const ExprNode*> out;
  std::vector<const ExprNode*> stack{this};
  while (!stack.empty()) {
    const ExprNode* node = stack.back();
    stack.pop_back();
    out.push_back(node);
    // Children go on the stack in order and are then reversed in place, so
    // the first child is visited first.
    const size_t mark = stack.size();
    node->ForEachChild([&](const ExprNode* child) {
      // ForEachChild reports absent optional parts as null; dropping them here keeps every pointer
      // in the result non-null.
      if (child) stack.push_back(child);
    });
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return out;
}

void ExprChildren::OfTemplate(const Syntax::Template& path, void (*visit)(void*, const ExprNode*),
                              void* state) {
  for (const auto& segment : path.Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal) continue;
    // A segment whose expression has no root is passed over, so visitors get no null from a
    // template.
    if (const ExprNode* root = segment.Expression.Root()) visit(state, root);
  }
}

// The names come from the same macro list as the enumeration, so a kind added there is named here
// too. A value outside the enumeration gives an empty text.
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

// Counts back from the end of Span: a span at 4 of length 6 with a five-unit name gives start 5,
// length 5. The clamp keeps the result inside Span when the name is longer.
TextSpan VariableNode::NameSpan() const {
  auto length = static_cast<int32_t>(Name.size());
  if (length > Span.Length) length = Span.Length;
  if (length < 0) length = 0;
  return TextSpan{Span.Start + Span.Length - length, length};
}

NodeList<ArgumentNode> CommandCallNode::Arguments() const {
  return ArgumentList ? ArgumentList->Items : NodeList<ArgumentNode>();
}

NodeList<ArgumentNode> MethodCallNode::Arguments() const {
  return ArgumentList ? ArgumentList->Items : NodeList<ArgumentNode>();
}

// Builds the name from the innermost target outwards. One null-safe link, or a root that is no
// identifier, makes the whole chain nameless, so "a?.b.c" has no dotted name.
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

// The member must sit directly on the reserved item: ".name" qualifies, while in ".a.b" the target
// of b is another member.
bool LambdaNode::IsBareDot() const {
  if (!ItemMember || !Body) return false;
  const auto* member = Body->As<MemberNode>();
  if (!member || !member->Target) return false;
  const auto* item = member->Target->As<VariableNode>();
  return item && item->Name == ReservedItemName;
}

}  // namespace Wendril::Syntax
