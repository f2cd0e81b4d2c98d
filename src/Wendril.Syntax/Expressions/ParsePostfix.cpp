// Postfix links (members, null-safe members, indexes, method calls, calls,
// casts, numbers joined by dots), argument lists, casts and the leading-dot
// shorthand over the reserved item name.
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/ParserCore.h"

namespace Wendril::Syntax {

namespace {

// Ends are exclusive: a span that starts at 4 with length 3 ends at 7, which is also the Start of
// a token touching it. The adjacency tests below compare offsets this way.
int32_t EndOf(const ExprNode& node) { return node.Span.Start + node.Span.Length; }
int32_t EndOf(const Token& token) { return token.Span.Start + token.Span.Length; }

bool IsItemVariable(const ExprNode& node) {
  const auto* variable = node.As<VariableNode>();
  return variable && variable->Name == ReservedItemName;
}

// The part a postfix link is applied to, or null for any other node.
const ExprNode* LinkTarget(const ExprNode& node) {
  // The casts rely on NodeKind naming the node's concrete type. A link kind without a case here
  // makes FirstOnItem stop and find no item.
  switch (node.NodeKind) {
    case ExprKind::Member:
      return static_cast<const MemberNode&>(node).Target;
    case ExprKind::Index:
      return static_cast<const IndexNode&>(node).Target;
    case ExprKind::MethodCall:
      return static_cast<const MethodCallNode&>(node).Target;
    case ExprKind::Call:
      return static_cast<const CallNode&>(node).Callee;
    case ExprKind::Cast:
      return static_cast<const CastNode&>(node).Operand;
    default:
      return nullptr;
  }
}

// The link applied directly to the item variable, or null.
const ExprNode* FirstOnItem(const ExprNode* node) {
  // Walks from the outermost link inwards. For .a.b(1) it passes the call and the member b and
  // returns the member a, whose target is the item. The item variable on its own gives null.
  while (node) {
    const ExprNode* inner = LinkTarget(*node);
    if (!inner) return nullptr;
    if (IsItemVariable(*inner)) return node;
    node = inner;
  }
  return nullptr;
}

// The chain of links above `first` copied into the arena, with `first` (a
// member on the item) and the call on it made one method call.
ExprPtr Rebuild(ExprPtr node, const ExprNode* first, NodeArena& arena) {
  // Recurses down the targets until it meets `first`, copying the links it passes, so the old
  // chain's nodes stay unchanged. With .f(1).g, the member g is copied and its target becomes the
  // method call f(1) on the item.
  if (node == first) return node;
  switch (node->NodeKind) {
    case ExprKind::Call: {
      const auto& call = static_cast<const CallNode&>(*node);
      // Compares pointers, so just the call placed directly on `first` is fused. The cast below
      // depends on DotMethodCalls having checked that `first` is a MemberNode.
      if (call.Callee == first) {
        const auto& member = static_cast<const MemberNode&>(*first);
        auto* method = arena.New<MethodCallNode>();
        method->Span = call.Span;
        method->Target = member.Target;
        method->Name = member.Name;
        method->NameSpan = member.NameSpan;
        method->ArgumentList = call.ArgumentList;
        return method;
      }
      auto* copy = arena.New<CallNode>(call);
      copy->Callee = Rebuild(call.Callee, first, arena);
      return copy;
    }
    case ExprKind::Member: {
      auto* copy = arena.New<MemberNode>(static_cast<const MemberNode&>(*node));
      copy->Target = Rebuild(copy->Target, first, arena);
      return copy;
    }
    case ExprKind::Index: {
      auto* copy = arena.New<IndexNode>(static_cast<const IndexNode&>(*node));
      copy->Target = Rebuild(copy->Target, first, arena);
      return copy;
    }
    case ExprKind::MethodCall: {
      auto* copy = arena.New<MethodCallNode>(static_cast<const MethodCallNode&>(*node));
      copy->Target = Rebuild(copy->Target, first, arena);
      return copy;
    }
    default:
      return node;
  }
}

}  // namespace

// Hands back the same pointer when nothing applies: for null, for a chain not started on the item,
// and for one whose first link is not a member, such as ->name(), which ParsePostfix already made
// a method call.
ExprPtr ExpressionParser::DotMethodCalls(ExprPtr node, NodeArena& arena) {
  if (!node) return node;
  const ExprNode* first = FirstOnItem(node);
  if (!first || !first->Is<MemberNode>()) return node;
  return Rebuild(node, first, arena);
}

// Leaves the dot or arrow unread. The item variable gets a zero-length span where the punctuation
// starts, and ParsePostfix then reads .name or ->name() as an ordinary link on it.
NodePtr ParserCore::ParseLeadingDot() {
  const Token& punctuation = Peek();
  const bool dot = punctuation.Text == u".";
  const TextSpan here{punctuation.Span.Start, 0};
  auto item = Make<VariableNode>(here);
  item->Name = ReservedItemName;
  // Casts are off, so a following `as` is not taken into the lambda's body.
  NodePtr body = ParsePostfix(item, false);
  auto lambda = Make<LambdaNode>(Between(here.Start, EndOf(*body)));
  lambda->IsItemFunction = true;
  auto parameter = Make<ParameterNode>(here);
  parameter->Name = ReservedItemName;
  const ParameterNode* parameters[] = {parameter};
  lambda->Parameters = arena_->List<ParameterNode>(parameters, 1);
  ExprPtr result = body;
  // ItemMember records the first link alone: .a.b gives "a", and .name(1) gives "name" while the
  // body becomes a method call.
  if (dot) {
    if (const ExprNode* first = FirstOnItem(body)) {
      if (const auto* member = first->As<MemberNode>()) {
        lambda->ItemMember = member->Name;
        lambda->ItemMemberSpan = member->NameSpan;
        result = ExpressionParser::DotMethodCalls(body, *arena_);
      }
    }
  }
  lambda->Body = result;
  return lambda;
}

// Wraps p in a new node on each link, so links bind from the left: a.b[0] becomes an index over
// the member b. When the next token continues nothing, it stays unread and the chain so far is
// returned.
NodePtr ParserCore::ParsePostfix(NodePtr p, bool casts) {
  for (int links = 0;; ++links) {
    // Links deepen the tree and Rebuild recurses once per link, so the length is limited here
    // although this loop does not recurse.
    if (ChainTooLong(links)) return p;
    const Token& token = Peek();
    if (bare_ && token.Span.Start != last_end_) return p;
    // `as` is a word, so it must be tested before the punctuation check below returns.
    if (casts && !bare_ && IsWord(token, u"as")) {
      p = ParseCast(p);
      continue;
    }
    // Only ->, ., ?., [ and ( continue a chain; most operands end here.
    if (token.Kind != TokenKind::Punctuation || token.Text.empty()) return p;
    const char16_t first = token.Text[0];
    if (first != u'-' && first != u'.' && first != u'?' && first != u'[' && first != u'(') return p;
    if (IsPunct(token, u"->")) {
      const Token& bang = Peek(1);
      const bool negated = IsPunct(bang, u"!") && bang.Span.Start == EndOf(token);
      const Token& name = negated ? Peek(2) : bang;
      // For ->!ok with the arrow at 5, the ! is at 7 and the name has to start at 8. Bare mode
      // settles this by peeking, so a refused arrow is left unread for the caller.
      const int32_t name_at = negated ? EndOf(bang) : EndOf(token);
      if (bare_ && !(name.Kind == TokenKind::Identifier && name.Span.Start == name_at)) return p;
      const TextSpan arrow_span = token.Span;
      Advance();
      if (negated) Advance();
      if (name.Kind != TokenKind::Identifier) {
        // A zero-length token leaves nothing to mark, so the error then falls on the arrow. The
        // unnamed call keeps p as its target.
        Error(name.Span.Length > 0 ? name.Span : arrow_span,
              Wording(u"Expected a method name after '->'."));
        auto call = Make<MethodCallNode>(Between(p->Span.Start, last_end_));
        call->Target = p;
        call->Name = u"";
        call->NameSpan = TextSpan{last_end_, 0};
        return call;
      }
      const Token& taken = Advance();
      auto call = Make<MethodCallNode>(TextSpan{});
      call->Name = Keep(taken);
      call->NameSpan = taken.Span;
      int32_t end = EndOf(taken);
      if (IsPunct(Peek(), u"(")) {
        call->ArgumentList = ParseArguments();
        end = call->ArgumentList->Span.Start + call->ArgumentList->Span.Length;
      } else {
        // The error does not end the chain: the call is kept with ArgumentList unset, so code that
        // reads the node must allow for a missing list.
        std::u16string method(taken.Text);
        Error(taken.Span,
              Wording(u"Expected '(' after ->" + method +
                      u". Methods are always called with parentheses: ->" + method + u"()."));
      }
      call->Span = Between(p->Span.Start, end);
      call->Target = p;
      if (negated) {
        auto negation = Make<UnaryNode>(call->Span);
        negation->Operator = u"not";
        negation->Operand = call;
        p = negation;
      } else {
        p = call;
      }
      continue;
    }
    // The number must touch the dot on both sides, and p must be a number, an earlier join, a
    // plain name or a member directly on a plain name. So a.b.2 becomes a join of a.b and 2, while
    // a.b.c.2 does not join.
    if (IsPunct(token, u".") && token.Span.Start == EndOf(*p)) {
      const Token& number = Peek(1);
      bool joins = false;
      if (number.Kind == TokenKind::Number && number.Span.Start == EndOf(token)) {
        if (const auto* literal = p->As<LiteralNode>()) {
          joins = literal->Kind == LiteralKind::Number;
        } else if (const auto* binary = p->As<BinaryNode>()) {
          joins = binary->Operator == u".";
        } else if (p->Is<IdentifierNode>()) {
          joins = true;
        } else if (const auto* member = p->As<MemberNode>()) {
          joins = member->Target && member->Target->Is<IdentifierNode>();
        }
      }
      if (joins) {
        const Token& dot = Advance();
        const Token& digits = Advance();
        auto right = Make<LiteralNode>(digits.Span);
        right->Kind = LiteralKind::Number;
        right->Text = Keep(digits);
        auto node = Make<BinaryNode>(Between(p->Span.Start, EndOf(digits)));
        node->Operator = u".";
        node->Written = u".";
        node->OperatorSpan = dot.Span;
        node->Left = p;
        node->Right = right;
        p = node;
        continue;
      }
    }
    // In a match arm a new line may begin the next arm, so these tokens are not taken as links
    // there. The item variable is excepted because a pattern such as .name at the start of a line
    // arrives from ParseLeadingDot with its dot still unread.
    if (match_arm_ && StartsLine(token)) {
      if (IsPunct(token, u".") && !IsItemVariable(*p)) return p;
      if (IsPunct(token, u"[") || IsPunct(token, u"(")) return p;
    }
    if (IsPunct(token, u".") || IsPunct(token, u"?.")) {
      const Token& name = Peek(1);
      const bool is_name = name.Kind == TokenKind::Identifier;
      if (bare_ && !(is_name && name.Span.Start == EndOf(token))) return p;
      const bool null_safe = token.Text == u"?.";
      const Token& dot = Advance();
      if (!is_name) {
        Error(name.Span.Length > 0 ? name.Span : dot.Span,
              Wording(u"Expected a field name after '" + std::u16string(dot.Text) + u"'."));
        auto member = Make<MemberNode>(Between(p->Span.Start, EndOf(dot)));
        member->Target = p;
        member->Name = u"";
        member->NullSafe = null_safe;
        // A zero-length span right after the dot marks where the name belongs. The unexpected
        // token is left unread.
        member->NameSpan = TextSpan{EndOf(dot), 0};
        return member;
      }
      const Token& taken = Advance();
      auto member = Make<MemberNode>(Between(p->Span.Start, EndOf(taken)));
      member->Target = p;
      member->Name = Keep(taken);
      member->NullSafe = null_safe;
      member->NameSpan = taken.Span;
      p = member;
      continue;
    }
    if (IsPunct(token, u"[")) {
      Advance();
      NodePtr index = nullptr;
      // An index or an argument list nests like a bracket; the "[" is
      // consumed first, so a run of them past the limit still moves on.
      if (Enter()) {
        // Spaces are allowed again inside the brackets. The saver restores bare_ at the end of
        // this block, before the loop tests for touching tokens again.
        FlagSaver plain(bare_, false);
        index = ParseExpression();
        Leave();
      } else {
        index = MakeError(TextSpan{Peek().Span.Start, 0});
      }
      const Token& close = Expect(u"]", u"to close the index");
      // If the "]" is missing, taking the larger end keeps the index expression inside the span.
      auto node = Make<IndexNode>(Between(p->Span.Start, std::max(EndOf(close), EndOf(*index))));
      node->Target = p;
      node->Index = index;
      p = node;
      continue;
    }
    if (IsPunct(token, u"(") && !bare_ &&
        (p->Is<IdentifierNode>() || p->Is<MemberNode>() || p->Is<VariableNode>())) {
      auto list = ParseArguments();
      auto call = Make<CallNode>(Between(p->Span.Start, list->Span.Start + list->Span.Length));
      call->Callee = p;
      call->ArgumentList = list;
      p = call;
      continue;
    }
    return p;
  }
}

// Consumes the "(" unchecked, so callers must have peeked it. A list comes back even after an
// error, and Closed tells whether the ")" was found.
ArgumentListPtr ParserCore::ParseArguments() {
  const Token& open = Advance();
  const TextSpan open_span = open.Span;
  auto list = MakeArguments();
  FlagSaver plain(bare_, false);
  // Past the nesting limit the loop is skipped and Leave must not be called, since it pairs with a
  // successful Enter.
  const bool entered = Enter();
  const size_t mark = Mark();
  while (entered && !IsPunct(Peek(), u")") && !AtEnd()) {
    const Token& first = Peek();
    OptionalText name;
    TextSpan name_span{};
    if (first.Kind == TokenKind::Identifier && IsPunct(Peek(1), u":")) {
      name = Keep(Advance());
      name_span = first.Span;
      Advance();
    } else if (first.Kind == TokenKind::Identifier && IsPunct(Peek(1), u"=") &&
               Peek(2).Kind != TokenKind::EndOfInput && !IsPunct(Peek(2), u")")) {
      const Token& word = Advance();
      name = Keep(word);
      name_span = word.Span;
      Advance();
      if (!HasErrors()) {
        std::u16string written(word.Text);
        SyntaxError error;
        error.Wording =
            Wording(u"Write " + written + u": ...: an argument is named with a colon, not =.");
        error.Code = u"WD6012";
        // For f(size = 3) the span runs from 6, the end of size, to 9, where the 3 starts.
        // Replacing it with ": " gives f(size: 3).
        error.Span = Between(EndOf(word), Peek().Span.Start);
        error.Fix = SyntaxFix{u"Change to " + written + u":", u": "};
        AppendError(std::move(error));
      }
    }
    NodePtr value = ParseExpression();
    auto argument =
        Make<ArgumentNode>(Between(name ? name_span.Start : value->Span.Start, EndOf(*value)));
    argument->Name = name;
    argument->NameSpan = name_span;
    argument->Value = value;
    Gather(argument);
    if (!IsPunct(Peek(), u",")) break;
    TrailingComma(Advance(), u")");
  }
  list->Items = Take<ArgumentNode>(mark);
  if (entered) Leave();
  if (IsPunct(Peek(), u")")) {
    const Token& close = Advance();
    list->Closed = true;
    list->Span = Between(open_span.Start, EndOf(close));
    return list;
  }
  const Token& stop = Peek();
  if (stop.Kind != TokenKind::EndOfInput) {
    Error(stop.Span, Wording(u"Expected ',' or ')' in the arguments, found '" +
                             std::u16string(Raw(stop)) + u"'."));
  } else {
    Error(open_span, Wording(u"This '(' is never closed."));
  }
  // Covers at least the "(" and whatever was consumed after it.
  list->Span = Between(open_span.Start, std::max(open_span.Start + open_span.Length, last_end_));
  return list;
}

NodePtr ParserCore::ParseCast(NodePtr operand) {
  const Token& as = Advance();
  auto cast = Make<CastNode>(TextSpan{});
  cast->AsSpan = as.Span;
  const Token& name = Peek();
  int32_t end;
  if (name.Kind == TokenKind::Identifier) {
    const int32_t type_start = name.Span.Start;
    Advance();
    // Only suffixes that touch the type are taken. In `as int[0]` the "[" is not followed by "]",
    // so it stays for ParsePostfix to read as an index on the cast.
    while (Peek().Span.Start == last_end_) {
      const Token& next = Peek();
      if (IsPunct(next, u"[") && IsPunct(Peek(1), u"]") && Peek(1).Span.Start == EndOf(next)) {
        Advance();
        Advance();
        continue;
      }
      if (IsPunct(next, u"(")) {
        // Called to consume the type arguments and report errors in them. The node is dropped
        // because TypeSource keeps the source text.
        ParseMap(u")");
        continue;
      }
      break;
    }
    if (IsPunct(Peek(), u"?") && Peek().Span.Start == last_end_ && QuestionMarksNullable()) {
      Advance();
    }
    cast->TypeSpan = Between(type_start, last_end_);
    cast->TypeSource = Source(cast->TypeSpan);
    end = last_end_;
  } else {
    Error(name.Span, Wording(u"Expected a type name after 'as', such as string or ProductName."));
    cast->TypeSource = u"";
    cast->TypeSpan = TextSpan{name.Span.Start, 0};
    end = name.Span.Start;
  }
  cast->Span = Between(operand->Span.Start, end);
  cast->Operand = operand;
  return cast;
}

// Expects the "?" to be the current token and decides by what follows. A word such as `and`, or a
// closer, cannot begin a conditional's branch, so the "?" belongs to the type; a number or a
// variable can, so it does not.
bool ParserCore::QuestionMarksNullable() {
  const Token& next = Peek(1);
  if (next.Kind == TokenKind::EndOfInput) return true;
  if (next.Kind == TokenKind::Identifier) {
    static constexpr std::u16string_view kWords[] = {u"as", u"eq", u"gt", u"ge",  u"in",   u"lt",
                                                     u"le", u"ne", u"or", u"and", u"step", u"when"};
    for (auto word : kWords) {
      if (next.Text == word) return true;
    }
    return false;
  }
  if (next.Kind != TokenKind::Punctuation) return false;
  const auto& t = next.Text;
  if (t == u"(" || t == u"{") return false;
  if (t != u"!" && t != u"[" && t != u"+" && t != u"-") return true;
  // Whether a ":" answers this "?" decides between a nullable type and a
  // conditional.
  int open = 1;
  // Conditionals already open at this depth need their own ":" first. In $c ? $x as int? - 1 : 2
  // the count starts at 2, the one colon lowers it to 1, and the end of input makes the type
  // nullable.
  for (int entry : open_conditionals_) {
    if (entry == depth_) ++open;
  }
  int depth = 0;
  for (size_t n = 1;; ++n) {
    const Token& token = Peek(n);
    if (token.Kind == TokenKind::EndOfInput) return true;
    if (depth == 0) {
      if (IsPunct(token, u",") || IsPunct(token, u";")) return true;
      if (IsPunct(token, u"?") && !IsPunct(Peek(n + 1), u":")) ++open;
      if (IsPunct(token, u":")) {
        if (open == 1) return false;
        --open;
      }
    }
    // Brackets are skipped so that a colon inside them, as in a named argument, is not counted.
    // Going below zero means the enclosing bracket closed with no colon for this "?".
    if (token.Kind == TokenKind::Punctuation && token.Text.size() == 1) {
      char16_t c = token.Text[0];
      if (c == u'(' || c == u'[' || c == u'{') ++depth;
      if (c == u')' || c == u']' || c == u'}') --depth;
    }
    if (depth < 0) return true;
  }
}

}  // namespace Wendril::Syntax
