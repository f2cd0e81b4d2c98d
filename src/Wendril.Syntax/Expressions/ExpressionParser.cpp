// The entry points, statements, named arguments, embedded expressions and
// bare references.
#include "Wendril.Syntax/Expressions/ExpressionParser.h"

#include "Wendril.Syntax/Expressions/ParserCore.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"

namespace Wendril::Syntax {

namespace {

using SharedText = ExpressionParser::SharedText;

// The offset just past the node: a span at 4 of length 6 ends at 10.
int32_t EndOf(const ExprNode& node) { return node.Span.Start + node.Span.Length; }

// Every statement and root expression asks once; a plain "=" spares the
// table's search, and so does a token that does not end in "=", as every
// assignment spelling does (a closer or a comma after a { } part's expression).
bool IsAssignment(const Token& token) {
  // The emptiness test must come before back(), which is undefined on an empty view.
  if (token.Kind != TokenKind::Punctuation || token.Text.empty() || token.Text.back() != u'=') {
    return false;
  }
  return ParserCore::Same(token.Text, u"=") ||
         OperatorTable::AssignmentTexts().Contains(token.Text);
}

// The result takes over the text pointer, so whoever holds the result also holds the text that was
// parsed. A null text is passed on as null.
ParseResult Done(ParserCore& parser, SharedText text, const ExprPtr* nodes, size_t count) {
  ParseResult result = parser.Finish(nodes, count);
  result.Text = std::move(text);
  return result;
}

// Passes the address of its own parameter as an array of one, which is valid only during this
// call.
ParseResult Done(ParserCore& parser, SharedText text, ExprPtr root) {
  return Done(parser, std::move(text), &root, 1);
}

// The roots the parser gathered since `mark`.
ParseResult DoneGathered(ParserCore& parser, SharedText text, size_t mark) {
  ParseResult result = parser.FinishGathered(mark);
  result.Text = std::move(text);
  return result;
}

// A leading-dot target ".total" rebuilt on the identifier "this". The links
// above the item are a postfix run, at most kMaxChain long.
ExprPtr OnThis(ExprPtr node, ExprPtr self, NodeArena& arena) {
  // The item itself becomes self and every member or index link above it is copied, so ".a.b"
  // turns into this.a.b with two new member nodes.
  if (const auto* variable = node->As<VariableNode>()) {
    if (variable->Name == ReservedItemName) return self;
    return node;
  }
  if (const auto* member = node->As<MemberNode>()) {
    // Copies before setting Target, because nodes already built may not change. The copy keeps the
    // span and name of the original; only the target differs.
    auto* copy = arena.New<MemberNode>(*member);
    copy->Target = OnThis(member->Target, self, arena);
    return copy;
  }
  if (const auto* index = node->As<IndexNode>()) {
    auto* copy = arena.New<IndexNode>(*index);
    copy->Target = OnThis(index->Target, self, arena);
    return copy;
  }
  // Any other node ends the rebuild and is returned as it is, including whatever lies below it.
  return node;
}

}  // namespace

NodePtr ParserCore::ParseRootExpression() {
  // A root that is one variable alone, as a loop's list or a filled-in value most often is,
  // is read without climbing every operator level to find that nothing joins it: the same
  // node, tokens and state the climb leaves.
  if (const Token& first = Peek();
      first.Kind == TokenKind::Variable && !first.Advice() && nesting_ < kMaxNesting) {
    // Only the end of the text or a "}" proves here that the variable stands alone. Anything else,
    // even the comma of a list, goes through the full climb. A token with advice or a parser at
    // its nesting limit has been sent that way too, since there is more to do for them than making
    // a node.
    const Token& next = PeekAhead(1);
    if (next.Kind == TokenKind::EndOfInput || IsPunct(next, u"}")) {
      const Token& variable = Advance();
      auto node = Make<VariableNode>(variable.Span);
      node->Name = Keep(variable);
      return node;
    }
  }
  NodePtr node = ParseExpression();
  const Token& token = Peek();
  if (!IsAssignment(token)) return node;
  // Copied into a string because the messages below are built by concatenation.
  std::u16string op(token.Text);
  Wording wording = op == u"="
                        ? Wording(
                              u"Assignment isn't allowed here. Use == (or ===) to compare; "
                              u"assign with <let>, <set> or <do>.",
                              u"Assignment isn't allowed here. Use == (or ===) to compare; "
                              u"assign on a line of its own: $x = 1.")
                        : Wording(u"'" + op +
                                      u"' assigns, which isn't allowed here. Assign with <set> or "
                                      u"<do>.",
                                  u"'" + op +
                                      u"' assigns, which isn't allowed here. Assign on a line of "
                                      u"its own: $x += 1.");
  Error(token.Span, wording, u"WD2002");
  // The operator and the value after it are read and the value's node is dropped, so the caller
  // goes on after the whole assignment and does not report its remains again. For "$x = 3" the
  // returned node is just $x.
  Advance();
  ParseExpression();
  return node;
}

// Reports whatever token is left without consuming it. Callers run it last, once the grammar has
// taken all it can.
void ParserCore::ExpectEnd() {
  const Token& token = Peek();
  if (token.Kind == TokenKind::EndOfInput) {
    // The end token of an unclosed block comment carries advice that no
    // consumed token reports.
    if (token.Advice()) Error(token.AdviceSpan(), Wording(std::u16string(*token.Advice())));
    return;
  }
  // The token's own advice replaces the general message, so one bad token gives one error here.
  if (token.Kind == TokenKind::Error && token.Advice()) {
    Error(token.Span, Wording(*token.Advice()));
    return;
  }
  Error(token.Span, Wording(u"Unexpected '" + std::u16string(Raw(token)) +
                            u"' after the end of the expression."));
}

// Parses a full expression first and only then looks for an assignment operator, so the target
// needs no lookahead. Without an operator the expression itself is the statement. With one, the
// left side is checked and turned into the target of an AssignmentNode.
NodePtr ParserCore::ParseStatement() {
  NodePtr left = ParseExpression();
  const Token& token = Peek();
  if (!IsAssignment(token)) return left;
  const Token& op = Advance();
  ExprPtr target = left;
  if (const auto* lambda = left->As<LambdaNode>()) {
    // At the start of a statement ".total" has been read as an item function, a lambda whose body
    // is a member of the reserved item. As a target it means a member of "this", so ".total += 1"
    // gets the target this.total. Other bodies keep the lambda as the target and end in the error
    // below.
    if (lambda->IsItemFunction && lambda->ItemMember && lambda->Body &&
        (lambda->Body->Is<MemberNode>() || lambda->Body->Is<IndexNode>())) {
      // "this" is not written in the source, so its span is empty and sits where the leading dot
      // shorthand starts.
      auto self = Make<IdentifierNode>(TextSpan{lambda->Span.Start, 0});
      self->Name = u"this";
      target = OnThis(lambda->Body, self, Arena());
    }
  }
  auto node = Make<AssignmentNode>(TextSpan{});
  node->Operator = Keep(op);
  // Walks down the member and index links to what they hang on: for $x.items[0].n it passes n, [0]
  // and items and stops at $x, which gives the assignment's name.
  const ExprNode* root = target;
  while (true) {
    if (const auto* member = root->As<MemberNode>()) {
      root = member->Target;
    } else if (const auto* index = root->As<IndexNode>()) {
      root = index->Target;
    } else {
      break;
    }
  }
  if (const auto* variable = root->As<VariableNode>()) {
    node->Name = variable->Name;
    // This is the variable's whole span, with the "$", and not the narrower range that
    // VariableNode::NameSpan() returns.
    node->NameSpan = variable->Span;
  } else if (const auto* identifier = root->As<IdentifierNode>()) {
    node->Name = identifier->Name;
    node->NameSpan = identifier->Span;
  } else {
    // Parsing goes on after the error: the node is still built, with no name, so the value is
    // consumed and the tree keeps both sides.
    Error(target->Span,
          Wording(u"Only a variable can be assigned to, as in $x = 3 or $x.total += 1."),
          u"WD2003");
  }
  node->Value = ParseExpression();
  // The node was made with an empty span because its end is known only now. It runs from the
  // target's start to the value's end, so both must be parsed first.
  node->Span = Between(target->Span.Start, EndOf(*node->Value));
  node->Target = target;
  return node;
}

// Gathers one root for each statement and recovers at the next ";", so one bad statement does not
// hide the ones after it. A trailing ";" is accepted, as the loop simply ends after it, and an
// empty text gathers nothing.
void ParserCore::ParseStatements() {
  while (!AtEnd()) {
    const size_t position = pos_;
    Gather(ParseStatement());
    const Token& token = Peek();
    if (IsPunct(token, u";")) {
      Advance();
      continue;
    }
    if (token.Kind == TokenKind::EndOfInput) {
      ExpectEnd();
      return;
    }
    // A more specific explanation is tried before the general one. It is added only when there is
    // no error yet, while the general message is reported regardless.
    if (auto unit = UnitDiagnosis(token.Span.Start)) {
      if (!HasErrors()) AppendError(std::move(*unit));
    } else {
      Error(
          token.Span,
          Wording(u"Expected ';' between statements, found '" + std::u16string(Raw(token)) + u"'."),
          u"WD2003");
    }
    // When the statement consumed nothing, this step forces progress; the skip that follows would
    // otherwise leave the loop free to start again at the same token.
    if (pos_ == position) Advance();
    while (!AtEnd() && !IsPunct(Peek(), u";")) PassOver();
    if (IsPunct(Peek(), u";")) {
      // The skipped text leaves an empty error node at the ";" among the roots, beside the part
      // that was parsed before it.
      Gather(MakeError(TextSpan{Peek().Span.Start, 0}));
      Advance();
    }
  }
}

// Only looks ahead and consumes nothing. On success count is the number of tokens in the flag, 1
// for "open" and 2 for "not open"; on failure it is left untouched. A comma or the end of the text
// must follow, so "open: 1" is no flag.
bool ParserCore::FlagAhead(size_t& count) {
  size_t n = 0;
  if (IsWord(Peek(0), u"not")) n = 1;
  const Token& name = Peek(n);
  if (name.Kind != TokenKind::Identifier || Lexer::IsReservedWord(name.Text)) return false;
  const Token& after = Peek(n + 1);
  if (!IsPunct(after, u",") && after.Kind != TokenKind::EndOfInput) return false;
  count = n + 1;
  return true;
}

// Reads a comma-separated list where each item is either a flag or a name, a colon and a value.
// The flag is tested first because it is told apart by what follows the name. A trailing comma is
// accepted, since the loop condition then finds the end.
void ParserCore::ParseNamedArguments() {
  while (!AtEnd()) {
    size_t count = 0;
    const Token& first = Peek();
    const int32_t start = first.Span.Start;
    if (FlagAhead(count)) {
      // Two tokens can only mean a leading "not", which becomes the value "false" and is not kept
      // in the name.
      const bool negated = count == 2;
      if (negated) Advance();
      const Token& name = Advance();
      // The span covers the "not" as well: "not open" at offset 0 gives 0:8, while NameSpan is
      // 4:4. The made-up literal shares the flag's span, as it has no text of its own.
      auto flag = Make<ArgumentNode>(Between(start, name.Span.Start + name.Span.Length));
      flag->IsFlag = true;
      flag->Name = Keep(name);
      flag->NameSpan = name.Span;
      auto value = Make<LiteralNode>(flag->Span);
      value->Kind = LiteralKind::Bool;
      value->Text = negated ? u"false" : u"true";
      flag->Value = value;
      Gather(flag);
    } else {
      OptionalText name;
      TextSpan name_span{};
      if (first.Kind == TokenKind::Identifier && IsPunct(Peek(1), u":")) {
        const Token& word = Advance();
        name = Keep(word);
        name_span = word.Span;
        Advance();
      } else {
        // Nothing is consumed here, so the value is still parsed from the same token and kept as
        // an argument without a name.
        Error(first.Span,
              Wording(u"Expected a shorthand such as toggle: $open. Shorthands and statements "
                      u"can't be mixed in one handler."),
              u"WD2003");
      }
      NodePtr value = ParseRootExpression();
      auto argument = Make<ArgumentNode>(Between(start, EndOf(*value)));
      argument->Name = name;
      argument->NameSpan = name_span;
      argument->Value = value;
      Gather(argument);
    }
    if (!IsPunct(Peek(), u",")) break;
    Advance();
  }
  ExpectEnd();
}

NodePtr ParserCore::ParseBareReference() { return ParseOperand(false); }

namespace {

// Each entry point runs its body on a parser made from a shared text (the
// result keeps that pointer) or from a view (copied once, beside the arena).
ParseResult ExpressionBody(ParserCore& parser, SharedText text) {
  NodePtr root = parser.ParseRootExpression();
  parser.ExpectEnd();
  return Done(parser, std::move(text), root);
}

// The mark is taken before the first root is gathered, so that only this list's roots go into the
// result. An empty text gives no roots, and "$a, $b," gives two, because the end after the last
// comma stops the loop.
ParseResult ExpressionListBody(ParserCore& parser, SharedText text) {
  const size_t mark = parser.Mark();
  while (!parser.AtEnd()) {
    parser.Gather(parser.ParseRootExpression());
    if (!ParserCore::IsPunct(parser.Peek(), u",")) break;
    parser.Advance();
  }
  parser.ExpectEnd();
  return DoneGathered(parser, std::move(text), mark);
}

ParseResult StatementsBody(ParserCore& parser, SharedText text) {
  const size_t mark = parser.Mark();
  parser.ParseStatements();
  return DoneGathered(parser, std::move(text), mark);
}

ParseResult NamedArgumentsBody(ParserCore& parser, SharedText text) {
  const size_t mark = parser.Mark();
  parser.ParseNamedArguments();
  return DoneGathered(parser, std::move(text), mark);
}

// Parses one expression inside braces, with start just after the "{". On success end is the offset
// of the "}" itself, which is not consumed; otherwise it is -1 and an error is added. The root is
// returned in both cases.
ParseResult EmbeddedBody(ParserCore& parser, SharedText text, int32_t start, int32_t& end) {
  NodePtr root = parser.ParseRootExpression();
  const Token& token = parser.Peek();
  if (ParserCore::IsPunct(token, u"}")) {
    end = token.Span.Start;
  } else {
    end = -1;
    if (token.Kind != TokenKind::EndOfInput) {
      parser.Error(token.Span, Wording(u"Expected '}' to end the expression, found '" +
                                       std::u16string(parser.Raw(token)) + u"'."));
    } else {
      // Points back at the opening brace: start 5 marks offset 4. The max keeps the offset from
      // going below zero when start is 0.
      parser.Error(TextSpan{std::max(start - 1, 0), 1},
                   Wording(u"This '{' is never closed with '}'."));
    }
  }
  return Done(parser, std::move(text), root);
}

// Does not check for the end of the text, since other text may follow the reference; end tells the
// caller where to carry on.
ParseResult BareReferenceBody(ParserCore& parser, SharedText text, int32_t& end) {
  NodePtr root = parser.ParseBareReference();
  end = parser.LastEnd();
  return Done(parser, std::move(text), root);
}

using Body = ParseResult (*)(ParserCore&, SharedText);

ParseResult OnShared(SharedText text, Body body,
                     const std::shared_ptr<NodeArena>& arena = nullptr) {
  // The parser is built before text is moved into the body; the other way round it would be given
  // an emptied pointer.
  ParserCore parser(text, 0, false, 0, arena);
  return body(parser, std::move(text));
}

ParseResult OnView(std::u16string_view text, Body body) {
  ParserCore parser(text);
  // The result gets the parser's own copy of the text, so the caller's view need not outlive the
  // call.
  return body(parser, parser.ResultText());
}

ParseResult InPlace(std::u16string_view text, Body body, const std::shared_ptr<NodeArena>& arena) {
  ParserCore parser(text, arena, 0, false, 0);
  // The result's Text stays null here, so the result does not hold the text by itself. Callers of
  // the overloads taking a view and an arena must see to its lifetime.
  return body(parser, nullptr);
}

}  // namespace

ParseResult ExpressionParser::ParseExpression(SharedText text,
                                              const std::shared_ptr<NodeArena>& arena) {
  return OnShared(std::move(text), ExpressionBody, arena);
}
ParseResult ExpressionParser::ParseExpressionList(SharedText text,
                                                  const std::shared_ptr<NodeArena>& arena) {
  return OnShared(std::move(text), ExpressionListBody, arena);
}
ParseResult ExpressionParser::ParseStatements(SharedText text,
                                              const std::shared_ptr<NodeArena>& arena) {
  return OnShared(std::move(text), StatementsBody, arena);
}
ParseResult ExpressionParser::ParseNamedArguments(SharedText text) {
  return OnShared(std::move(text), NamedArgumentsBody);
}

ParseResult ExpressionParser::ParseEmbedded(SharedText text, int32_t start, int32_t& end,
                                            int nesting, const std::shared_ptr<NodeArena>& arena) {
  ParserCore parser(text, start, false, nesting, arena);
  return EmbeddedBody(parser, std::move(text), start, end);
}

ParseResult ExpressionParser::ParseBareReference(SharedText text, int32_t start, int32_t& end,
                                                 const std::shared_ptr<NodeArena>& arena) {
  ParserCore parser(text, start, true, 0, arena);
  return BareReferenceBody(parser, std::move(text), end);
}

ParseResult ExpressionParser::ParseExpression(std::u16string_view text) {
  return OnView(text, ExpressionBody);
}
ParseResult ExpressionParser::ParseExpressionList(std::u16string_view text) {
  return OnView(text, ExpressionListBody);
}
ParseResult ExpressionParser::ParseStatements(std::u16string_view text) {
  return OnView(text, StatementsBody);
}
ParseResult ExpressionParser::ParseNamedArguments(std::u16string_view text) {
  return OnView(text, NamedArgumentsBody);
}
ParseResult ExpressionParser::ParseExpression(std::u16string_view text,
                                              const std::shared_ptr<NodeArena>& arena) {
  return InPlace(text, ExpressionBody, arena);
}
ParseResult ExpressionParser::ParseExpressionList(std::u16string_view text,
                                                  const std::shared_ptr<NodeArena>& arena) {
  return InPlace(text, ExpressionListBody, arena);
}
ParseResult ExpressionParser::ParseStatements(std::u16string_view text,
                                              const std::shared_ptr<NodeArena>& arena) {
  return InPlace(text, StatementsBody, arena);
}
ParseResult ExpressionParser::ParseEmbedded(std::u16string_view text, int32_t start, int32_t& end,
                                            int nesting, const std::shared_ptr<NodeArena>& arena) {
  // For a view the arena is the second constructor argument, ahead of start, whereas the
  // shared-text form takes it last.
  ParserCore parser(text, arena, start, false, nesting);
  return EmbeddedBody(parser, nullptr, start, end);
}
ParseResult ExpressionParser::ParseBareReference(std::u16string_view text, int32_t start,
                                                 int32_t& end,
                                                 const std::shared_ptr<NodeArena>& arena) {
  ParserCore parser(text, arena, start, true, 0);
  return BareReferenceBody(parser, nullptr, end);
}
ParseResult ExpressionParser::ParseEmbedded(std::u16string_view text, int32_t start, int32_t& end) {
  ParserCore parser(text, start);
  return EmbeddedBody(parser, parser.ResultText(), start, end);
}
ParseResult ExpressionParser::ParseBareReference(std::u16string_view text, int32_t start,
                                                 int32_t& end) {
  ParserCore parser(text, start, true);
  return BareReferenceBody(parser, parser.ResultText(), end);
}

// Answers from the first tokens alone, without building nodes. A flag counts only with a comma
// after it: "open, x: 1" is true, but a lone "open" is false, as it could equally be an
// expression.
bool ExpressionParser::StartsWithNamedArgument(std::u16string_view text) {
  ParserCore parser(text);
  if (parser.Peek(0).Kind == TokenKind::Identifier && ParserCore::IsPunct(parser.Peek(1), u":")) {
    return true;
  }
  size_t count = 0;
  return parser.FlagAhead(count) && ParserCore::IsPunct(parser.Peek(count), u",");
}

// Accepts "catch", an optional type name, an optional "as" with a name, and then "=>", so "catch
// =>" and "catch NotFound as e =>" both pass. The length test comes before substr, which throws
// when index is past the end.
bool ExpressionParser::StartsArrowCatch(std::u16string_view text, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) + 5 > text.size() ||
      text.substr(index, 5) != u"catch") {
    return false;
  }
  Lexer lexer(text, index, -1);
  auto next = [&]() {
    Token token = lexer.NextToken();
    // The lexer is driven by hand here, so each token is stored as its Previous before the next
    // one is read.
    lexer.Previous = token;
    return token;
  };
  Token token = next();
  // The text compare above also matches the start of a longer word such as "catching"; the whole
  // token settles it.
  if (!ParserCore::IsWord(token, u"catch")) return false;
  token = next();
  // An identifier other than "as" is taken as the error type. Leaving "as" in place lets the next
  // test handle a catch that has a binding but no type.
  if (token.Kind == TokenKind::Identifier && token.Text != u"as") token = next();
  if (ParserCore::IsWord(token, u"as")) {
    token = next();
    if (token.Kind != TokenKind::Identifier) return false;
    token = next();
  }
  if (!ParserCore::IsPunct(token, u"=>")) return false;
  // Looks at the text from "catch" up to the arrow, so a line break anywhere between them gives
  // false, while one after the arrow does not matter.
  std::u16string_view run = text.substr(index, token.Span.Start - index);
  return run.find_first_of(u"\r\n") == std::u16string_view::npos;
}

}  // namespace Wendril::Syntax
