// The precedence ladder: catch, conditional, ??, or, and, not, equality,
// relational chains, pipe, range, additive, multiplicative, sign and power.
#include <algorithm>
#include <vector>

#include "Wendril.Syntax/Expressions/ParserCore.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Grammar/WordSet.h"

namespace Wendril::Syntax {

namespace {

int32_t EndOf(const ExprNode& node) { return node.Span.Start + node.Span.Length; }

std::optional<std::u16string_view> EqualityOperator(const Token& token) {
  if (token.Kind == TokenKind::Punctuation) {
    if (token.Text == u"==") return u"==";
    if (token.Text == u"!=") return u"!=";
    if (token.Text == u"===") return u"===";
    if (token.Text == u"!==") return u"!==";
  } else if (token.Kind == TokenKind::Identifier) {
    if (token.Text == u"eq") return u"==";
    if (token.Text == u"ne") return u"!=";
  }
  return std::nullopt;
}

std::optional<std::u16string_view> RelationalOperator(const Token& token) {
  if (token.Kind == TokenKind::Punctuation) {
    if (token.Text == u"<") return u"<";
    if (token.Text == u"<=") return u"<=";
    if (token.Text == u">") return u">";
    if (token.Text == u">=") return u">=";
  } else if (token.Kind == TokenKind::Identifier) {
    if (token.Text == u"lt") return u"<";
    if (token.Text == u"le") return u"<=";
    if (token.Text == u"gt") return u">";
    if (token.Text == u"ge") return u">=";
    if (token.Text == u"in") return u"in";
  }
  return std::nullopt;
}

bool IsOrdering(std::u16string_view op) {
  return op == u"<" || op == u"<=" || op == u">" || op == u">=";
}

// Up for < and <=, down for every other relational operator.
bool GoesUp(std::u16string_view op) { return op == u"<" || op == u"<="; }

// The arithmetic symbol operators of one binding group (5 additive, 4
// multiplicative), read once from the operator table.
struct ArithmeticGroup {
  std::vector<std::u16string_view> texts;
  explicit ArithmeticGroup(int level) {
    for (const auto& info : OperatorTable::Operators()) {
      if (info.Kind == OperatorKind::Arithmetic && !info.Word && info.Level == level) {
        texts.push_back(info.Text);
      }
    }
  }
};

std::optional<std::u16string_view> ArithmeticAt(const Token& token, int level) {
  if (token.Kind != TokenKind::Punctuation) return std::nullopt;
  static const ArithmeticGroup additive(5);
  static const ArithmeticGroup multiplicative(4);
  for (auto text : (level == 5 ? additive : multiplicative).texts) {
    if (token.Text == text) return text;
  }
  return std::nullopt;
}

}  // namespace

// Every level reaches the sign level before it consumes anything, except
// that the not level takes a leading not or "!" itself.
NodePtr ParserCore::Descend(NodePtr (ParserCore::*next)(NodePtr)) {
  const Token& first = Peek();
  if (IsWord(first, u"not") || IsPunct(first, u"!")) return (this->*next)(nullptr);
  NodePtr operand = ParseSign();
  if (CurrentLevel() == 0) return operand;
  return (this->*next)(std::move(operand));
}

NodePtr ParserCore::ParseExpression() {
  NodePtr node = Descend(&ParserCore::ParseConditional);
  if (CurrentLevel() == 1) return ParseCatch(std::move(node));
  return node;
}

NodePtr ParserCore::ParseCatch(NodePtr expression) {
  Advance();
  auto node = Make<CatchExpressionNode>(expression->Span);
  node->Expression = expression;
  if (Peek().Kind == TokenKind::Identifier && Peek().Text != u"as") {
    const Token& type = Advance();
    node->ErrorType = Keep(type);
    node->ErrorTypeSpan = type.Span;
  }
  if (IsWord(Peek(), u"as")) {
    Advance();
    if (Peek().Kind == TokenKind::Identifier) {
      const Token& binding = Advance();
      node->Binding = Keep(binding);
      node->BindingSpan = binding.Span;
    } else {
      Error(Peek().Span, Wording(u"Write a name after as."));
    }
  }
  Expect(u"=>", u"before the catch expression");
  // A fallback may hold another catch, which nests like a bracket.
  if (Enter()) {
    node->Fallback = ParseExpression();
    Leave();
  } else {
    node->Fallback = MakeError(TextSpan{Peek().Span.Start, 0});
  }
  node->Span = Between(expression->Span.Start, EndOf(*node->Fallback));
  return node;
}

NodePtr ParserCore::ParseConditional(NodePtr seed) {
  NodePtr condition = ParseNullFallback(std::move(seed));
  if (CurrentLevel() != 2) return condition;
  Advance();
  // Both branches may hold conditionals, so both count as nesting.
  if (!Enter()) return condition;
  open_conditionals_.push_back(depth_);
  NodePtr when_true = ParseExpression();
  open_conditionals_.pop_back();
  Leave();
  Expect(u":", u"in a ? b : c conditional");
  if (!Enter()) return condition;
  NodePtr when_false = Descend(&ParserCore::ParseConditional);
  Leave();
  auto node = Make<ConditionalNode>(Between(condition->Span.Start, EndOf(*when_false)));
  node->Condition = std::move(condition);
  node->WhenTrue = std::move(when_true);
  node->WhenFalse = std::move(when_false);
  return node;
}

NodePtr ParserCore::LeftToRight(NodePtr (ParserCore::*next)(NodePtr), Selector selector, int level,
                                NodePtr seed) {
  NodePtr left = (this->*next)(std::move(seed));
  for (int links = 0;; ++links) {
    if (CurrentLevel() != level || ChainTooLong(links)) return left;
    auto op = (this->*selector)(Peek());
    if (!op) return left;
    const Token& token = Advance();
    NodePtr right = Descend(next);
    auto node = Make<BinaryNode>(Between(left->Span.Start, EndOf(*right)));
    node->Operator = *op;
    node->Written = Keep(token);
    node->OperatorSpan = token.Span;
    node->Left = std::move(left);
    node->Right = std::move(right);
    left = std::move(node);
  }
}

std::optional<std::u16string_view> ParserCore::NullFallbackOperator(const Token& token) {
  if (IsPunct(token, u"??")) return u"??";
  return std::nullopt;
}

std::optional<std::u16string_view> ParserCore::OrOperator(const Token& token) {
  if (IsWord(token, u"or")) return u"or";
  if (IsPunct(token, u"||")) {
    Error(token.Span, Wording(u"Use 'or' instead of '||'."));
    return u"or";
  }
  return std::nullopt;
}

std::optional<std::u16string_view> ParserCore::AndOperator(const Token& token) {
  if (IsWord(token, u"and")) return u"and";
  if (IsPunct(token, u"&&")) {
    Error(token.Span, Wording(u"Use 'and' instead of '&&'."));
    return u"and";
  }
  return std::nullopt;
}

std::optional<std::u16string_view> ParserCore::AdditiveOperator(const Token& token) {
  return ArithmeticAt(token, 5);
}

std::optional<std::u16string_view> ParserCore::MultiplicativeOperator(const Token& token) {
  return ArithmeticAt(token, 4);
}

NodePtr ParserCore::ParseNullFallback(NodePtr seed) {
  return LeftToRight(&ParserCore::ParseOr, &ParserCore::NullFallbackOperator, 3, std::move(seed));
}

NodePtr ParserCore::ParseOr(NodePtr seed) {
  return LeftToRight(&ParserCore::ParseAnd, &ParserCore::OrOperator, 4, std::move(seed));
}

NodePtr ParserCore::ParseAnd(NodePtr seed) {
  return LeftToRight(&ParserCore::ParseNot, &ParserCore::AndOperator, 5, std::move(seed));
}

NodePtr ParserCore::ParseNot(NodePtr seed) {
  if (seed) return ParseEquality(std::move(seed));
  const Token& token = Peek();
  if (!IsWord(token, u"not") && !IsPunct(token, u"!")) return ParseEquality();
  const int32_t start = Advance().Span.Start;
  if (!Enter()) return MakeError(TextSpan{Peek().Span.Start, 0});
  NodePtr operand = ParseNot();
  Leave();
  auto node = Make<UnaryNode>(Between(start, EndOf(*operand)));
  node->Operator = u"not";
  node->Operand = std::move(operand);
  return node;
}

NodePtr ParserCore::ParseEquality(NodePtr seed) {
  NodePtr left = ParseRelational(std::move(seed));
  const Token* first = nullptr;
  for (int links = 0; CurrentLevel() == 7 && !ChainTooLong(links); ++links) {
    auto op = EqualityOperator(Peek());
    const Token& token = Advance();
    if (first) {
      std::u16string current(Raw(token));
      Error(token.Span,
            Wording(u"'" + current + u"' can't follow another comparison: '" +
                    std::u16string(Raw(*first)) + u"' gives true or false, and '" + current +
                    u"' would compare that with the next value. Join two comparisons with and."));
    } else {
      first = &token;
    }
    NodePtr right = Descend(&ParserCore::ParseRelational);
    auto node = Make<BinaryNode>(Between(left->Span.Start, EndOf(*right)));
    node->Operator = *op;
    node->Written = Keep(token);
    node->OperatorSpan = token.Span;
    node->Left = std::move(left);
    node->Right = std::move(right);
    left = std::move(node);
  }
  return left;
}

NodePtr ParserCore::ParseRelational(NodePtr seed) {
  NodePtr left = ParsePipe(std::move(seed));
  // A chain's operands and links, gathered until the chain ends; chains are
  // rare, so their lists live on the side.
  ChainNode* chain = nullptr;
  std::vector<ExprPtr> operands;
  std::vector<ExprPtr> links;
  auto seal = [&] {
    if (!chain) return;
    chain->Operands = arena_->List<ExprNode>(operands.data(), operands.size());
    chain->Links = arena_->List<BinaryNode>(links.data(), links.size());
    operands.clear();
    links.clear();
    chain = nullptr;
  };
  for (int links_read = 0; CurrentLevel() == 8 && !ChainTooLong(links_read); ++links_read) {
    auto op = RelationalOperator(Peek());
    const Token& token = Advance();
    NodePtr right = Descend(&ParserCore::ParsePipe);
    auto link = Make<BinaryNode>(TextSpan{});
    link->Operator = *op;
    link->Written = Keep(token);
    link->OperatorSpan = token.Span;
    bool chaining = false;
    const BinaryNode* left_binary = left->As<BinaryNode>();
    if (*op != u"in") {
      chaining = chain != nullptr || (left_binary && IsOrdering(left_binary->Operator) &&
                                      std::find(parenthesized_.begin(), parenthesized_.end(),
                                                left) == parenthesized_.end());
    }
    if (!chaining) {
      seal();
      link->Span = Between(left->Span.Start, EndOf(*right));
      link->Left = left;
      link->Right = right;
      left = link;
      continue;
    }
    const BinaryNode* previous = chain ? static_cast<const BinaryNode*>(links.back()) : left_binary;
    if (GoesUp(previous->Operator) != GoesUp(*op)) {
      Error(token.Span, Wording(u"A chain of comparisons goes one way, as in 1 <= $n < 10. '" +
                                std::u16string(Raw(token)) +
                                u"' turns it round, so join two comparisons with and."));
    }
    if (!chain) {
      chain = Make<ChainNode>(left->Span);
      operands.push_back(left_binary->Left);
      operands.push_back(left_binary->Right);
      links.push_back(left_binary);
    }
    ExprPtr operand = operands.back();
    link->Span = Between(operand->Span.Start, EndOf(*right));
    link->Left = operand;
    link->Right = right;
    links.push_back(link);
    operands.push_back(right);
    chain->Span = Between(operands.front()->Span.Start, EndOf(*right));
    left = chain;
  }
  seal();
  return left;
}

NodePtr ParserCore::ParsePipe(NodePtr seed) {
  NodePtr left = ParseRange(std::move(seed));
  for (int links = 0; CurrentLevel() == 9 && !ChainTooLong(links); ++links) {
    Advance();
    NodePtr right = ParseOperand(false);
    auto pipe = Make<PipeNode>(Between(left->Span.Start, EndOf(*right)));
    pipe->Left = std::move(left);
    pipe->Right = std::move(right);
    left = std::move(pipe);
    if (IsWord(Peek(), u"as")) left = ParsePostfix(std::move(left), true);
  }
  return left;
}

NodePtr ParserCore::ParseRange(NodePtr seed) {
  NodePtr start = ParseAdditive(std::move(seed));
  if (CurrentLevel() != 10) return start;
  const Token& op = Advance();
  auto node = Make<RangeNode>(TextSpan{});
  node->Inclusive = op.Text == u"..=";
  node->OperatorSpan = op.Span;
  NodePtr end = ParseAdditive();
  NodePtr step = nullptr;
  if (IsWord(Peek(), u"step")) {
    Advance();
    step = ParseAdditive();
  }
  node->Span = Between(start->Span.Start, EndOf(step ? *step : *end));
  node->Start = std::move(start);
  node->End = std::move(end);
  node->Step = std::move(step);
  return node;
}

NodePtr ParserCore::ParseAdditive(NodePtr seed) {
  return LeftToRight(&ParserCore::ParseMultiplicative, &ParserCore::AdditiveOperator, 11,
                     std::move(seed));
}

NodePtr ParserCore::ParseMultiplicative(NodePtr seed) {
  return LeftToRight(&ParserCore::ParseSign, &ParserCore::MultiplicativeOperator, 12,
                     std::move(seed));
}

NodePtr ParserCore::ParseSign(NodePtr seed) {
  if (seed) return seed;
  const Token& token = Peek();
  if (IsPunct(token, u"-")) {
    const Token& number = Peek(1);
    const Token& after = Peek(2);
    if (number.Kind == TokenKind::Number &&
        number.Span.Start == token.Span.Start + token.Span.Length &&
        (IsPunct(after, u"->") || IsPunct(after, u".") || IsPunct(after, u"?."))) {
      const Token& minus = Advance();
      const Token& digits = Advance();
      auto literal = Make<LiteralNode>(digits.Span);
      literal->Kind = LiteralKind::Number;
      literal->Text = Keep(digits);
      auto negative =
          Make<UnaryNode>(Between(minus.Span.Start, digits.Span.Start + digits.Span.Length));
      negative->Operator = u"-";
      negative->Operand = std::move(literal);
      NodePtr base = ParsePostfix(std::move(negative), true);
      if (!IsPunct(Peek(), u"**")) return base;
      const Token& power = Advance();
      if (!Enter()) return base;
      NodePtr exponent = ParseSign();
      Leave();
      auto node = Make<BinaryNode>(Between(base->Span.Start, EndOf(*exponent)));
      node->Operator = u"**";
      node->Written = u"**";
      node->OperatorSpan = power.Span;
      node->Left = std::move(base);
      node->Right = std::move(exponent);
      return node;
    }
  }
  if (IsPunct(token, u"-") || IsPunct(token, u"+")) {
    const Token& sign = Advance();
    if (!Enter()) return MakeError(TextSpan{Peek().Span.Start, 0});
    NodePtr operand = ParseSign();
    Leave();
    auto node = Make<UnaryNode>(Between(sign.Span.Start, EndOf(*operand)));
    node->Operator = sign.Text == u"-" ? u"-" : u"+";
    node->Operand = std::move(operand);
    return node;
  }
  return ParsePower();
}

NodePtr ParserCore::ParsePower() {
  NodePtr base = ParseOperand(true);
  if (CurrentLevel() != 14) return base;
  const Token& token = Advance();
  if (!Enter()) return base;
  NodePtr exponent = ParseSign();
  Leave();
  auto node = Make<BinaryNode>(Between(base->Span.Start, EndOf(*exponent)));
  node->Operator = u"**";
  node->Written = u"**";
  node->OperatorSpan = token.Span;
  node->Left = std::move(base);
  node->Right = std::move(exponent);
  return node;
}

}  // namespace Wendril::Syntax
