// The binary operators by one table of binding levels (precedence climbing):
// catch, conditional, ??, or, and, not, equality, relational chains, pipe,
// range, additive, multiplicative, sign and power.
#include <algorithm>
#include <vector>

#include "Wendril.Syntax/Expressions/ParserCore.h"

namespace Wendril::Syntax {

namespace {

int32_t EndOf(const ExprNode& node) { return node.Span.Start + node.Span.Length; }

bool IsOrdering(std::u16string_view op) {
  return op == u"<" || op == u"<=" || op == u">" || op == u">=";
}

// Up for < and <=, down for every other relational operator.
bool GoesUp(std::u16string_view op) { return op == u"<" || op == u"<="; }

// How a level's operator joins its operands. Levels 1 (catch), 2 (the
// conditional), 6 (the not prefix), 13 (signs) and 14 (power) are read by
// their own functions, so they join nothing here.
enum class Joins : unsigned char { Nothing, LeftToRight, Equality, Relational, Pipe, Range };

constexpr Joins kJoins[ParserCore::kLevels] = {
    Joins::Nothing,      // 0: no operator
    Joins::Nothing,      // 1: catch
    Joins::Nothing,      // 2: ? :
    Joins::LeftToRight,  // 3: ??
    Joins::LeftToRight,  // 4: or
    Joins::LeftToRight,  // 5: and
    Joins::Nothing,      // 6: not
    Joins::Equality,     // 7: == != === !== eq ne
    Joins::Relational,   // 8: < <= > >= lt le gt ge in
    Joins::Pipe,         // 9: |>
    Joins::Range,        // 10: .. ..=
    Joins::LeftToRight,  // 11: + -
    Joins::LeftToRight,  // 12: * / % ~/
    Joins::Nothing,      // 13: signs
    Joins::Nothing,      // 14: **
};

}  // namespace

// In line: every operand of every binary operator is read through it.
[[gnu::always_inline]] inline NodePtr ParserCore::ParseSign() {
  const Token& token = Peek();
  if (IsPunct(token, u"-") || IsPunct(token, u"+")) return ParseSigned();
  NodePtr base = ParseOperand(true);
  if (CurrentLevel() != 14) return base;
  return ParsePowerOf(base);
}

NodePtr ParserCore::ParseExpression() {
  // ParseConditional's test in line: most expressions are no conditional.
  NodePtr node = ParseBinary(3);
  if (CurrentLevel() == 2) node = ParseConditionalRest(node);
  if (CurrentLevel() == 1) return ParseCatch(node);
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

NodePtr ParserCore::ParseConditional() {
  NodePtr condition = ParseBinary(3);
  if (CurrentLevel() != 2) return condition;
  return ParseConditionalRest(condition);
}

NodePtr ParserCore::ParseConditionalRest(NodePtr condition) {
  Advance();
  // Both branches may hold conditionals, so both count as nesting.
  if (!Enter()) return condition;
  open_conditionals_.push_back(depth_);
  NodePtr when_true = ParseExpression();
  open_conditionals_.pop_back();
  Leave();
  Expect(u":", u"in a ? b : c conditional");
  if (!Enter()) return condition;
  NodePtr when_false = ParseConditional();
  Leave();
  auto node = Make<ConditionalNode>(Between(condition->Span.Start, EndOf(*when_false)));
  node->Condition = condition;
  node->WhenTrue = when_true;
  node->WhenFalse = when_false;
  return node;
}

NodePtr ParserCore::ParseBinary(int lowest) {
  // The loosest level the operand itself was read at bounds what may join
  // it: an operand that is "not ..." joins only and, or and ??.
  int loosest = kLevels - 1;
  NodePtr left;
  const Token& first = Peek();
  if (lowest <= 6 && (IsWord(first, u"not") || IsPunct(first, u"!"))) {
    left = ParseNot();
    loosest = 5;
  } else {
    left = ParseSign();
  }
  // Most operands join nothing: they go back before the joining's state is set up.
  if (const int level = CurrentLevel();
      level < lowest || level > loosest || kJoins[level] == Joins::Nothing) {
    return left;
  }
  return JoinBinary(left, lowest, loosest);
}

NodePtr ParserCore::JoinBinary(NodePtr left, int lowest, int loosest) {
  // An equality after another is reported (once per run); a run of ordering
  // comparisons gathers into one chain.
  const Token* first_equality = nullptr;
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
  for (int joined = 0;; ++joined) {
    const int level = CurrentLevel();
    // Only operators of this call's levels join, and none binding tighter
    // than the last join (which would have taken them already had the
    // grammar let it, as with a pipe's operand or a range's end).
    if (level < lowest || level > loosest || kJoins[level] == Joins::Nothing) break;
    if (ChainTooLong(joined)) break;
    switch (kJoins[level]) {
      case Joins::Nothing:
        break;
      case Joins::LeftToRight: {
        const std::u16string_view op = CurrentOperator();
        const Token& token = Advance();
        if (level == 4 && token.Text == u"||") {
          Error(token.Span, Wording(u"Use 'or' instead of '||'."));
        } else if (level == 5 && token.Text == u"&&") {
          Error(token.Span, Wording(u"Use 'and' instead of '&&'."));
        }
        NodePtr right = ParseBinary(level + 1);
        auto node = Make<BinaryNode>(Between(left->Span.Start, EndOf(*right)));
        node->Operator = op;
        node->Written = Keep(token);
        node->OperatorSpan = token.Span;
        node->Left = left;
        node->Right = right;
        left = node;
        break;
      }
      case Joins::Equality: {
        const std::u16string_view op = CurrentOperator();
        const Token& token = Advance();
        if (first_equality) {
          std::u16string current(Raw(token));
          Error(token.Span,
                Wording(u"'" + current + u"' can't follow another comparison: '" +
                        std::u16string(Raw(*first_equality)) + u"' gives true or false, and '" +
                        current +
                        u"' would compare that with the next value. Join two comparisons with "
                        u"and."));
        } else {
          first_equality = &token;
        }
        NodePtr right = ParseBinary(8);
        auto node = Make<BinaryNode>(Between(left->Span.Start, EndOf(*right)));
        node->Operator = op;
        node->Written = Keep(token);
        node->OperatorSpan = token.Span;
        node->Left = left;
        node->Right = right;
        left = node;
        break;
      }
      case Joins::Relational: {
        const std::u16string_view op = CurrentOperator();
        const Token& token = Advance();
        NodePtr right = ParseBinary(9);
        auto link = Make<BinaryNode>(TextSpan{});
        link->Operator = op;
        link->Written = Keep(token);
        link->OperatorSpan = token.Span;
        bool chaining = false;
        const auto* left_binary = left->As<BinaryNode>();
        if (op != u"in") {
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
          break;
        }
        const BinaryNode* previous =
            chain ? static_cast<const BinaryNode*>(links.back()) : left_binary;
        if (GoesUp(previous->Operator) != GoesUp(op)) {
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
        break;
      }
      case Joins::Pipe: {
        Advance();
        NodePtr right = ParseOperand(false);
        auto pipe = Make<PipeNode>(Between(left->Span.Start, EndOf(*right)));
        pipe->Left = left;
        pipe->Right = right;
        left = pipe;
        if (IsWord(Peek(), u"as")) left = ParsePostfix(left, true);
        break;
      }
      case Joins::Range: {
        const Token& op = Advance();
        auto node = Make<RangeNode>(TextSpan{});
        node->Inclusive = op.Text == u"..=";
        node->OperatorSpan = op.Span;
        NodePtr end = ParseBinary(11);
        NodePtr step = nullptr;
        if (IsWord(Peek(), u"step")) {
          Advance();
          step = ParseBinary(11);
        }
        node->Span = Between(left->Span.Start, EndOf(step ? *step : *end));
        node->Start = left;
        node->End = end;
        node->Step = step;
        left = node;
        // One range: what follows it is at most a pipe.
        loosest = 9;
        continue;
      }
    }
    loosest = level;
  }
  seal();
  return left;
}

NodePtr ParserCore::ParseNot() {
  const int32_t start = Advance().Span.Start;
  if (!Enter()) return MakeError(TextSpan{Peek().Span.Start, 0});
  NodePtr operand = ParseBinary(6);
  Leave();
  auto node = Make<UnaryNode>(Between(start, EndOf(*operand)));
  node->Operator = u"not";
  node->Operand = operand;
  return node;
}

NodePtr ParserCore::ParseSigned() {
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
      negative->Operand = literal;
      NodePtr base = ParsePostfix(negative, true);
      if (!IsPunct(Peek(), u"**")) return base;
      return ParsePowerOf(base);
    }
  }
  const Token& sign = Advance();
  if (!Enter()) return MakeError(TextSpan{Peek().Span.Start, 0});
  NodePtr operand = ParseSign();
  Leave();
  auto node = Make<UnaryNode>(Between(sign.Span.Start, EndOf(*operand)));
  node->Operator = sign.Text == u"-" ? u"-" : u"+";
  node->Operand = operand;
  return node;
}

NodePtr ParserCore::ParsePowerOf(NodePtr base) {
  const Token& token = Advance();
  if (!Enter()) return base;
  NodePtr exponent = ParseSign();
  Leave();
  auto node = Make<BinaryNode>(Between(base->Span.Start, EndOf(*exponent)));
  node->Operator = u"**";
  node->Written = u"**";
  node->OperatorSpan = token.Span;
  node->Left = base;
  node->Right = exponent;
  return node;
}

}  // namespace Wendril::Syntax
