// Primary expressions: literals, variables, commands, words, brackets,
// lists, maps, lambdas and function blocks, match, try each and throw.
#include "Wendril.Syntax/Expressions/BlockFunctions.h"
#include "Wendril.Syntax/Expressions/ParserCore.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"

namespace Wendril::Syntax {

namespace {

constexpr std::u16string_view kNothingBeforeComma =
    u"Nothing comes before this comma. Remove it: each comma follows an item.";

int32_t EndOf(const ExprNode& node) { return node.Span.Start + node.Span.Length; }
int32_t EndOf(const Token& token) { return token.Span.Start + token.Span.Length; }

bool IsReserved(std::u16string_view word) { return Lexer::IsReservedWord(word); }

// A token that ends a bare throw: the end, a closer, a separator.
bool EndsThrowPunct(const Token& token) {
  if (token.Kind == TokenKind::EndOfInput) return true;
  if (token.Kind != TokenKind::Punctuation) return false;
  const auto& t = token.Text;
  return t == u"}" || t == u")" || t == u"]" || t == u"," || t == u";";
}

}  // namespace

// Returns a node on every path, error nodes included, because callers read its Span without a null
// check.
NodePtr ParserCore::ParsePrimaryBody() {
  const Token& token = Peek();
  switch (token.Kind) {
    case TokenKind::EndOfInput: {
      std::u16string_view before;
      // Quotes the token before the end: after `1 +` the message names '+'. The position check
      // covers input that has no token before its end.
      if (pos_ > 0) before = Raw(buffer_[pos_ - 1]);
      std::u16string message =
          before.empty() ? std::u16string(u"Expected an expression.")
                         : u"Expected an expression after '" + std::u16string(before) + u"'.";
      Error(TextSpan{token.Span.Start, 0}, Wording(message));
      return MakeError(TextSpan{token.Span.Start, 0});
    }
    case TokenKind::Error: {
      // Consuming the token moves parsing past it. No further error is reported here.
      const Token& bad = Advance();
      return MakeError(bad.Span);
    }
    case TokenKind::Number:
      return ParseLiteral(Advance(), LiteralKind::Number);
    case TokenKind::String:
      return ParseString(Advance());
    case TokenKind::Variable: {
      const Token& variable = Advance();
      auto node = Make<VariableNode>(variable.Span);
      node->Name = Keep(variable);
      return node;
    }
    case TokenKind::Command: {
      const Token& command = Advance();
      auto node = Make<CommandCallNode>(command.Span);
      node->Name = Keep(command);
      node->NameSpan = command.Span;
      const Token& next = Peek();
      // In bare mode the "(" must touch the command to open its arguments; elsewhere a space
      // between them is allowed.
      if (IsPunct(next, u"(") && (!bare_ || next.Span.Start == EndOf(command))) {
        node->ArgumentList = ParseArguments();
        node->Span = Between(command.Span.Start,
                             node->ArgumentList->Span.Start + node->ArgumentList->Span.Length);
      }
      return node;
    }
    case TokenKind::Identifier:
      return ParseWord();
    case TokenKind::Punctuation:
      return ParsePunctuation();
    case TokenKind::Regex:
      return ParseLiteral(Advance(), LiteralKind::Regex);
    case TokenKind::Email:
      return ParseLiteral(Advance(), LiteralKind::Email);
    case TokenKind::Uuid:
      return ParseLiteral(Advance(), LiteralKind::Uuid);
    case TokenKind::Url:
      return ParseLiteral(Advance(), LiteralKind::Url);
    case TokenKind::Duration:
      return ParseLiteral(Advance(), LiteralKind::Duration);
    case TokenKind::SlashPath:
      return ParsePathLiteral(Advance(), LiteralKind::SlashPath);
    case TokenKind::FilePath:
      return ParsePathLiteral(Advance(), LiteralKind::FilePath);
  }
  return MakeError(TextSpan{token.Span.Start, 0});
}

NodePtr ParserCore::ParseLiteral(const Token& token, LiteralKind kind) {
  auto node = Make<LiteralNode>(token.Span);
  node->Kind = kind;
  node->Text = Keep(token);
  return node;
}

NodePtr ParserCore::ParseString(const Token& token) {
  auto node = Make<LiteralNode>(token.Span);
  node->Kind = LiteralKind::String;
  node->Text = Keep(token);
  const int32_t start = token.Span.Start;
  const int32_t end = EndOf(token);
  // Looks at the source rather than the token's text. The length test stops a lone quote from
  // counting as both opener and closer, and the bounds test must come before text_ is indexed.
  const bool double_quoted = token.Span.Length > 1 && end <= static_cast<int32_t>(text_.size()) &&
                             text_[start] == u'"' && text_[end - 1] == u'"';
  // Without one of these characters there is nothing to fill in, so the template parser is not
  // run.
  if (double_quoted && !token.BlockTag() &&
      token.Text.find_first_of(u"${@}") != std::u16string::npos) {
    // The range leaves out the quotes: "Hi $n" at 10 has length 7 and ends at 17, so 11 to 16 is
    // parsed. Passing offsets into the shared text with a raised nesting count carries position
    // and depth into the inner parse.
    auto parsed =
        TemplateParser::ParseQuoted(SharedText(), start + 1, end - 1, Nesting() + 1, arena_);
    if (parsed) {
      // Errors and steps of the embedded expressions are copied up to this parser. This has to
      // happen before parsed is moved into the arena.
      parsed->ForEachExpression([this](const TemplateSegment& segment) {
        errors_.insert(errors_.end(), segment.Expression.Errors.begin(),
                       segment.Expression.Errors.end());
        AddSteps(segment.Expression.Steps);
      });
      node->Template = arena_->Keep<Syntax::Template>(std::move(parsed));
    }
    return node;
  }
  if (!token.BlockTag()) return node;
  const std::u16string_view tag = *token.BlockTag();
  // More than two characters means there is something between the angle brackets. Spaces and tabs
  // around it are trimmed before it is compared.
  if (tag.size() > 2 && tag.front() == u'<' && tag.back() == u'>') {
    std::u16string_view inside = std::u16string_view(tag).substr(1, tag.size() - 2);
    while (!inside.empty() && (inside.front() == u' ' || inside.front() == u'\t')) {
      inside.remove_prefix(1);
    }
    while (!inside.empty() && (inside.back() == u' ' || inside.back() == u'\t')) {
      inside.remove_suffix(1);
    }
    // These two types need no conversion, so the literal is returned without a BlockTag.
    if (inside == u"text" || inside == u"string") return node;
    // A typed block reads as ->convert(from: json, as: Type) on the text.
    const TextSpan here{start, 0};
    auto list = MakeArguments();
    list->Closed = true;
    list->Span = here;
    auto from = Make<ArgumentNode>(here);
    from->Name = u"from";
    from->NameSpan = here;
    auto json = Make<IdentifierNode>(here);
    json->Name = u"json";
    from->Value = json;
    const size_t mark = Mark();
    Gather(from);
    // A <json> block gets from: json alone, while <Order> gets from: json, as: Order.
    if (inside != u"json") {
      auto as = Make<ArgumentNode>(here);
      as->Name = u"as";
      as->NameSpan = here;
      auto type = Make<VariableNode>(here);
      type->Name = Keep(inside);
      as->Value = type;
      Gather(as);
    }
    list->Items = Take<ArgumentNode>(mark);
    auto call = Make<MethodCallNode>(token.Span);
    call->Target = node;
    call->Name = u"convert";
    call->NameSpan = here;
    call->ArgumentList = list;
    return call;
  }
  if (StringBlock::ValueType(tag) != u"string") node->BlockTag = Keep(tag);
  return node;
}

// The path becomes a template only when SlashPathFillsIn says so. Route parameters are then kept
// as literal segments, and the text between them is parsed for expressions.
NodePtr ParserCore::ParsePathLiteral(const Token& token, LiteralKind kind) {
  auto node = Make<LiteralNode>(token.Span);
  node->Kind = kind;
  node->Text = Keep(token);
  if (!Lexer::SlashPathFillsIn(token.Text)) return node;
  auto path = std::make_shared<Syntax::Template>();
  const int32_t start = token.Span.Start;
  // Capped at the text's size because the loop below indexes text_ up to this end.
  const int32_t end = std::min<int32_t>(EndOf(token), static_cast<int32_t>(text_.size()));
  auto stretch = [&](int32_t from, int32_t to) {
    // An empty stretch adds no segment, which happens when a route parameter opens the path or
    // directly follows another.
    if (to <= from) return;
    auto inner = TemplateParser::ParseQuoted(SharedText(), from, to, Nesting() + 1, arena_);
    if (inner) {
      // Read before the segments are moved out below, which would leave their expressions empty.
      inner->ForEachExpression([this](const TemplateSegment& segment) {
        errors_.insert(errors_.end(), segment.Expression.Errors.begin(),
                       segment.Expression.Errors.end());
        AddSteps(segment.Expression.Steps);
      });
      for (auto& segment : inner->Segments) path->Segments.push_back(std::move(segment));
      return;
    }
    // When the template parser returns null, the stretch is kept as literal text, so no part of
    // the path is lost.
    TemplateSegment literal;
    literal.Text = std::u16string(text_.substr(from, to - from));
    literal.Span = Between(from, to);
    path->Segments.push_back(std::move(literal));
  };
  int32_t from = start;
  int32_t i = start;
  while (i < end) {
    if (text_[i] == u'{') {
      // A positive result is the end of a route parameter. With "{" at 7 and a result of 11, the
      // text from the last cut up to 7 is flushed, 7 to 11 becomes a literal segment, and scanning
      // resumes at 11. Otherwise the "{" stays in the current stretch.
      const int32_t after = Lexer::RouteParameterEnd(text_, i, end);
      if (after > 0) {
        stretch(from, i);
        TemplateSegment parameter;
        parameter.Text = std::u16string(text_.substr(i, after - i));
        parameter.Span = Between(i, after);
        path->Segments.push_back(std::move(parameter));
        from = i = after;
        continue;
      }
    }
    ++i;
  }
  // Flushes the tail. With no route parameters this is the whole path.
  stretch(from, end);
  node->Template = arena_->Keep<Syntax::Template>(std::move(path));
  return node;
}

// A keyword is treated as one only when the tokens after it fit; the tests peek and leave it
// unread. `match` and `fn` that do not fit fall through to become plain names, which is why the
// reserved-word check leaves them out.
NodePtr ParserCore::ParseWord() {
  const Token& word = Peek();
  const std::u16string_view text = word.Text;
  if (Same(text, u"true") || Same(text, u"false")) {
    Advance();
    auto node = Make<LiteralNode>(word.Span);
    node->Kind = LiteralKind::Bool;
    node->Text = Same(text, u"true") ? u"true" : u"false";
    return node;
  }
  if (Same(text, u"null")) {
    Advance();
    auto node = Make<LiteralNode>(word.Span);
    node->Kind = LiteralKind::Null;
    node->Text = u"null";
    return node;
  }
  if (Same(text, u"fn") && IsPunct(Peek(1), u"(")) return ParseLambda();
  if (Same(text, u"try") && IsWord(Peek(1), u"each")) return ParseTryEach();
  if (Same(text, u"throw")) {
    const Token& next = Peek(1);
    if (!IsPunct(next, u":") && !IsPunct(next, u"=") && !IsPunct(next, u".")) return ParseThrow();
  }
  if (Same(text, u"match")) {
    const Token& next = Peek(1);
    // A value must follow for this to be a match expression. A dot counts only as the leading-dot
    // shorthand, with a name touching it.
    bool starts = next.Kind != TokenKind::Punctuation || IsPunct(next, u"(") || IsPunct(next, u"[");
    if (!starts && IsPunct(next, u".")) {
      const Token& name = Peek(2);
      starts = name.Kind == TokenKind::Identifier && name.Span.Start == EndOf(next);
    }
    if (starts) return ParseMatch();
  }
  if (!Same(text, u"match") && !Same(text, u"fn") && IsReserved(text)) {
    // The word is consumed as well as reported, so the parser does not meet it again.
    const Token& op = Advance();
    Error(op.Span,
          Wording(u"Expected a value, found the operator '" + std::u16string(op.Text) + u"'."));
    return MakeError(op.Span);
  }
  const Token& name = Advance();
  int32_t end = EndOf(name);
  std::u16string_view suffixed = Keep(name);
  bool suffix = false;
  // Takes only empty pairs that touch the name: int[][] becomes one name, while in list[0] the "["
  // is left for ParsePostfix.
  while (IsPunct(Peek(), u"[") && Peek().Span.Start == end && IsPunct(Peek(1), u"]") &&
         Peek(1).Span.Start == EndOf(Peek())) {
    Advance();
    end = EndOf(Advance());
    suffix = true;
  }
  // The name with its "[]" pairs is exactly the source under the span.
  if (suffix) suffixed = Source(Between(name.Span.Start, end));
  auto node = Make<IdentifierNode>(Between(name.Span.Start, end));
  node->Name = suffixed;
  return node;
}

NodePtr ParserCore::ParsePunctuation() {
  const Token& token = Peek();
  if (IsPunct(token, u"(")) {
    const Token& open = Advance();
    NodePtr inner = ParseExpression();
    const Token& close = Expect(u")", u"to close the bracket");
    // Brackets make no node of their own, so this record is how the parser can tell that the
    // expression was bracketed.
    parenthesized_.push_back(inner);
    const int32_t start = std::min(inner->Span.Start, open.Span.Start);
    const int32_t end = std::max(EndOf(*inner), EndOf(close));
    // Widened in place to take in the brackets: for (a) at 0 the inner span of 1 to 2 becomes 0 to
    // 3. A link after the ")" then touches the end of the node.
    inner->Span = Between(start, end);
    return inner;
  }
  if (IsPunct(token, u"[")) return ParseList();
  if (IsPunct(token, u"{")) return ParseMap(u"}");
  if (IsPunct(token, u".") || IsPunct(token, u"->")) {
    const Token& next = Peek(1);
    // The name must touch the punctuation. Nothing is consumed here, since ParseLeadingDot reads
    // the dot or arrow as the first link.
    if (next.Kind == TokenKind::Identifier && next.Span.Start == EndOf(token)) {
      return ParseLeadingDot();
    }
  }
  if (IsPunct(token, u",")) {
    // The comma stays unread. ParseList then takes it as its separator and goes on to the next
    // item.
    CommaError(token.Span, kNothingBeforeComma);
    return MakeError(TextSpan{token.Span.Start, 0});
  }
  Error(token.Span, Wording(u"Expected a value, found '" + std::u16string(Raw(token)) + u"'."));
  return MakeError(TextSpan{token.Span.Start, 0});
}

NodePtr ParserCore::ParseList() {
  const Token& open = Advance();
  auto node = Make<ListNode>(open.Span);
  // Marks where this list's items begin among those gathered, so Take collects them without
  // touching those of an enclosing list.
  const size_t mark = Mark();
  while (!IsPunct(Peek(), u"]") && !AtEnd()) {
    Gather(ParseExpression());
    if (!IsPunct(Peek(), u",")) break;
    TrailingComma(Advance(), u"]");
  }
  node->Items = Take<ExprNode>(mark);
  const Token& close = Expect(u"]", u"to close the list");
  // last_end_ keeps the items that were read inside the span when the "]" is missing.
  node->Span = Between(open.Span.Start, std::max(EndOf(close), last_end_));
  return node;
}

// Serves both map literals and the type arguments of a cast, which differ in their closer. The
// opening token is consumed unchecked, so callers must have peeked it.
NodePtr ParserCore::ParseMap(std::u16string_view closer) {
  const Token& open = Advance();
  auto node = Make<MapNode>(open.Span);
  // Type arguments of a cast nest like any bracket.
  const bool entered = Enter();
  const size_t mark = Mark();
  while (entered && !IsPunct(Peek(), closer) && !AtEnd()) {
    const Token& key = Peek();
    if (key.Kind == TokenKind::Number || key.Kind == TokenKind::String ||
        key.Kind == TokenKind::Identifier) {
      Advance();
      // The context names the key, so it is built only when the colon is missing.
      if (IsPunct(Peek(), u":")) {
        Advance();
      } else {
        Expect(u":", u"after the key '" + std::u16string(key.Text) + u"'");
      }
      NodePtr value = ParseExpression();
      auto entry = Make<MapEntryNode>(Between(key.Span.Start, EndOf(*value)));
      entry->Key = Keep(key);
      entry->KeySpan = key.Span;
      entry->Value = value;
      Gather(entry);
      // In a map literal a new line can stand in for the comma, provided the line opens with a
      // token followed by ":". Type arguments need their commas.
      if (closer == u"}" && StartsLine(Peek()) && IsPunct(Peek(1), u":")) continue;
      if (!IsPunct(Peek(), u",")) break;
      TrailingComma(Advance(), closer);
      continue;
    }
    // Breaks without consuming the comma, so Expect below deals with whatever stands where the
    // closer should be.
    if (IsPunct(key, u",")) {
      CommaError(key.Span, kNothingBeforeComma);
      break;
    }
    Error(key.Span, Wording(u"Expected a key such as name: or 'name':, found '" +
                            std::u16string(Raw(key)) + u"'."));
    break;
  }
  node->Entries = Take<MapEntryNode>(mark);
  if (entered) Leave();
  Token close =
      Expect(closer, closer == u"}" ? u"to close the map" : u"to close the type arguments");
  node->Span = Between(open.Span.Start, std::max(EndOf(close), last_end_));
  return node;
}

// ParseWord has already seen `fn` and "(", so both are consumed unchecked.
NodePtr ParserCore::ParseLambda() {
  const Token& fn = Advance();
  Advance();
  auto node = Make<LambdaNode>(fn.Span);
  const size_t mark = Mark();
  while (!IsPunct(Peek(), u")") && !AtEnd()) {
    const Token& name = Peek();
    // Parameters may be written with or without the variable sign, but a reserved word is not
    // accepted as a name.
    if (name.Kind == TokenKind::Variable ||
        (name.Kind == TokenKind::Identifier && !IsReserved(name.Text))) {
      Advance();
      auto parameter = Make<ParameterNode>(name.Span);
      parameter->Name = Keep(name);
      if (IsPunct(Peek(), u":")) ReadParameterType(*parameter, Advance());
      Gather(parameter);
      if (!IsPunct(Peek(), u",")) break;
      TrailingComma(Advance(), u")");
      continue;
    }
    if (IsPunct(name, u",")) {
      CommaError(name.Span, kNothingBeforeComma);
      break;
    }
    Error(name.Span, Wording(u"Expected a parameter name such as x, found '" +
                             std::u16string(Raw(name)) + u"'."));
    break;
  }
  node->Parameters = Take<ParameterNode>(mark);
  Expect(u")", u"to close the lambda's parameters");
  // A "{" straight after the parameters opens a function block. To return a map, a lambda needs =>
  // before it.
  if (IsPunct(Peek(), u"{")) {
    node->Body = ParseFunctionBlock();
  } else {
    Expect(u"=>", u"after fn(...), or { to start a block");
    node->Body = ParseExpression();
  }
  node->Span = Between(fn.Span.Start, EndOf(*node->Body));
  return node;
}

// Keeps the type as source text without parsing it. In fn(m: Map<string, int>, n) the first comma
// is at depth 1 and is passed over, the second is at depth 0 and ends the type, so TypeSource is
// "Map<string, int>". The ending token is left for ParseLambda.
void ParserCore::ReadParameterType(ParameterNode& parameter, const Token& colon) {
  int depth = 0;
  int32_t first = -1;
  int32_t last = -1;
  while (true) {
    const Token& token = Peek();
    if (token.Kind == TokenKind::EndOfInput) break;
    if (depth == 0 && (IsPunct(token, u",") || IsPunct(token, u")") || IsPunct(token, u"=>") ||
                       IsPunct(token, u"{"))) {
      break;
    }
    if (IsPunct(token, u"(") || IsPunct(token, u"[") || IsPunct(token, u"<")) ++depth;
    if (IsPunct(token, u")") || IsPunct(token, u"]") || IsPunct(token, u">")) --depth;
    const Token& taken = Advance();
    if (first < 0) first = taken.Span.Start;
    last = EndOf(taken);
  }
  // Still -1 means the type ended before a token was taken, so the colon is what the error points
  // at.
  if (first < 0) {
    Error(colon.Span, Wording(u"Write a type after the colon, such as fn(n: int) => $n * 2."));
    return;
  }
  parameter.TypeSpan = Between(first, last);
  parameter.TypeSource = Source(parameter.TypeSpan);
}

// Finds the end of the block by counting braces and does not parse what is inside; the node
// carries just the span. In { a { b } } the count goes 1, 2, 1, 0 and stops there. At the end of
// input the error points at the opening brace.
NodePtr ParserCore::ParseFunctionBlock() {
  const Token& open = Peek();
  const TextSpan open_span = open.Span;
  PassOver();
  int count = 1;
  int32_t end = EndOf(open);
  while (true) {
    const Token& token = Peek();
    if (token.Kind == TokenKind::EndOfInput) {
      Error(open_span, Wording(u"This fn block is missing its closing }."));
      break;
    }
    if (IsPunct(token, u"{")) ++count;
    if (IsPunct(token, u"}")) --count;
    end = EndOf(token);
    PassOver();
    if (count < 1) break;
  }
  // Set by hand so that callers measuring spans or touching tokens from last_end_ see the block's
  // end.
  last_end_ = end;
  return Make<FunctionBlockNode>(Between(open_span.Start, end));
}

NodePtr ParserCore::ParseMatch() {
  const Token& keyword = Advance();
  const int32_t start = keyword.Span.Start;
  auto node = Make<MatchNode>(keyword.Span);
  node->Subject = ParseNullFallback();
  Expect(u"{", u"after the match value");
  const size_t arms_mark = Mark();
  {
    // While this is set, ParsePostfix does not carry a chain on to a new line that starts with
    // ".", "[" or "(", so arms can be separated by line breaks alone. It is restored before the
    // closing brace is read.
    FlagSaver arms(match_arm_, true);
    while (!IsPunct(Peek(), u"}") && !AtEnd()) {
      const size_t first_position = pos_;
      const Token& first = Peek();
      const TextSpan first_span = first.Span;
      auto arm = Make<MatchArmNode>(first_span);
      // After the error `default` is consumed like _, leaving Patterns empty, which is how a
      // catch-all arm is stored.
      if (IsWord(first, u"default") && IsPunct(Peek(1), u"=>")) {
        Error(first.Span, Wording(u"Write _ for the arm that matches anything: _ => ..."));
        Advance();
      } else if (IsWord(first, u"_")) {
        Advance();
      } else if (IsWord(first, u"when")) {
        // The word is not consumed, so the guard below still reads the test and the arm keeps it.
        Error(first.Span, Wording(u"Write the test after a pattern: _ when $n > 9 => ..."));
      } else {
        const size_t mark = Mark();
        Gather(ParseNullFallback());
        // Commas before the => join patterns into one arm: 1, 2 => 'x' has two.
        while (IsPunct(Peek(), u",")) {
          Advance();
          Gather(ParseNullFallback());
        }
        arm->Patterns = Take<ExprNode>(mark);
      }
      if (IsWord(Peek(), u"when")) {
        Advance();
        arm->Guard = ParseNullFallback();
      }
      Expect(u"=>", u"in a match arm");
      const Token& body = Peek();
      // A "{" here can open a block or a map, and OpensArmBody decides from the source text. A map
      // goes through ParseExpression.
      if (IsPunct(body, u"{") && BlockFunctions::OpensArmBody(text_, body.Span.Start)) {
        arm->Body = ParseFunctionBlock();
      } else {
        arm->Body = ParseExpression();
      }
      arm->Span = Between(first_span.Start,
                          std::max(first_span.Start + first_span.Length, EndOf(*arm->Body)));
      Gather(arm);
      const Token& next = Peek();
      if (IsPunct(next, u",")) {
        Advance();
        continue;
      }
      if (IsPunct(next, u"}") || next.Kind == TokenKind::EndOfInput) break;
      if (!StartsLine(next)) break;
      // Guards against an endless loop: if the arm consumed nothing, one token is skipped before
      // the next try.
      if (pos_ == first_position) Advance();
    }
  }
  node->Arms = Take<MatchArmNode>(arms_mark);
  // Reported only when the "}" is there. Otherwise the Expect below deals with the missing brace.
  if (node->Arms.empty() && IsPunct(Peek(), u"}")) {
    Error(Between(start, EndOf(Peek())),
          Wording(u"This match has no arms, so it never matches anything. Write one arm for each "
                  u"case: match $x { 1 => 'one', _ => 'other' }."));
  }
  const Token& close = Expect(u"}", u"to close the match");
  node->Span = Between(start, std::max(EndOf(close), last_end_));
  return node;
}

NodePtr ParserCore::ParseTryEach() {
  const Token& keyword = Advance();
  const int32_t start = keyword.Span.Start;
  const int32_t keyword_end = EndOf(keyword);
  Advance();
  auto node = Make<TryEachNode>(keyword.Span);
  node->Subject = ParseRange();
  if (IsPunct(Peek(), u"|>")) {
    Advance();
  } else {
    // Nothing is consumed after this error, so the candidates are still read as if the |> had been
    // written.
    std::u16string subject(Source(node->Subject->Span));
    Error(Peek().Span, Wording(u"Write |> after the value to try: try each " + subject +
                               u" |> NumberEntry, MultiplierEntry."));
  }
  const size_t mark = Mark();
  while (!AtEnd()) {
    // The fallback ends the loop, so it is last by construction. A comma after it is left unread,
    // and is reported unless a closer or the end of input follows.
    if (IsWord(Peek(), u"_") && IsPunct(Peek(1), u"=>")) {
      Advance();
      Advance();
      node->Fallback = ParseExpression();
      if (IsPunct(Peek(), u",")) {
        const Token& after = Peek(1);
        if (after.Kind != TokenKind::EndOfInput && !IsPunct(after, u")") && !IsPunct(after, u"]") &&
            !IsPunct(after, u"}")) {
          Error(Peek().Span, Wording(u"The _ => line comes last in a try each: nothing after it "
                                     u"is ever tried."));
        }
      }
      break;
    }
    if (IsPunct(Peek(), u",")) {
      CommaError(Peek().Span, kNothingBeforeComma);
      Advance();
      continue;
    }
    NodePtr candidate = ParseRange();
    // An error node is not kept as a candidate, and stopping here avoids a run of further errors
    // on the same token.
    if (candidate->Is<ErrorNode>()) break;
    Gather(candidate);
    if (!IsPunct(Peek(), u",")) break;
    Advance();
  }
  node->Candidates = Take<ExprNode>(mark);
  // A fallback alone is enough; the error needs both to be missing.
  if (node->Candidates.empty() && !node->Fallback) {
    Error(Between(start, std::max(keyword_end, last_end_)),
          Wording(u"try each needs the types or functions to try after |>, in order: try each "
                  u"$value |> NumberEntry, MultiplierEntry."));
  }
  node->Span = Between(start, last_end_);
  return node;
}

// Reads one of four shapes: a bare throw, an error type with an optional message, a message alone,
// or a value. `end` starts at the keyword's end and only grows, so a bare throw spans just the
// keyword.
NodePtr ParserCore::ParseThrow() {
  const Token& keyword = Advance();
  auto node = Make<ThrowNode>(keyword.Span);
  const int32_t start = keyword.Span.Start;
  int32_t end = EndOf(keyword);
  auto message = [&]() {
    const Token& token = Peek();
    // The quote style is read from the source text. After the error the string is still parsed as
    // the message, so the node is complete.
    if (token.Span.Start < static_cast<int32_t>(text_.size()) && text_[token.Span.Start] == u'\'') {
      Error(token.Span, Wording(u"Write the message in double quotes: throw Validation \"Age must "
                                u"be positive\"."));
    }
    // ParsePrimary reads a single operand, so an operator after the string is not part of the
    // message.
    node->Message = ParsePrimary();
    end = std::max(end, EndOf(*node->Message));
  };
  const Token& t = Peek();
  if (EndsThrowPunct(t) || StartsLine(t)) {
    // A bare throw.
  } else if (t.Kind == TokenKind::Identifier && !IsReserved(t.Text) && t.Text != u"throw") {
    const Token& after = Peek(1);
    // The word names an error type only when a string, an ender or a new line follows. In throw
    // Validation "x" it does; in throw make(1) the "(" follows, so the whole call is read as the
    // value.
    if (after.Kind == TokenKind::String || EndsThrowPunct(after) || StartsLineAfter(t, after)) {
      const Token& type = Advance();
      node->ErrorType = Keep(type);
      node->ErrorTypeSpan = type.Span;
      end = std::max(end, EndOf(type));
      if (Peek().Kind == TokenKind::String) message();
    } else {
      node->Value = ParseNullFallback();
      end = std::max(end, EndOf(*node->Value));
    }
  } else if (t.Kind == TokenKind::String) {
    message();
  } else {
    node->Value = ParseNullFallback();
    end = std::max(end, EndOf(*node->Value));
  }
  node->Span = Between(start, end);
  return node;
}

}  // namespace Wendril::Syntax
