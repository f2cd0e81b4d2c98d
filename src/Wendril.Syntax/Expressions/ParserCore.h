// The state of one expression parse and the methods of every precedence
// level and primary form. ExpressionParser's entry points make one, run it
// and return its ParseResult; nothing is shared between parses.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/Token.h"

namespace Wendril::Syntax {

// What the string fields of a parse's nodes view: the parsed text and the
// decoded texts (string literals, block tags) that are not in it.
struct TreeStorage {
  std::shared_ptr<const std::u16string> Text;
  std::deque<std::u16string> Owned;
};

using NodePtr = std::shared_ptr<ExprNode>;

class ParserCore {
 public:
  ParserCore(std::shared_ptr<const std::u16string> text, int32_t start, bool bare = false);

  ParseResult Finish(std::vector<ExprPtr> nodes);

  // Entry-point bodies.
  NodePtr ParseRootExpression();
  NodePtr ParseStatement();
  void ParseStatements(std::vector<ExprPtr>& out);
  void ParseNamedArguments(std::vector<ExprPtr>& out);
  void ExpectEnd();
  NodePtr ParseBareReference();
  bool FlagAhead(size_t& count);

  // The token cursor.
  const Token& Peek(size_t n = 0);
  const Token& Advance();
  Token Expect(std::u16string_view expected, std::u16string_view context);
  std::u16string_view Raw(const Token& token) const;
  bool StartsLine(const Token& token) const;
  bool StartsLineAfter(const Token& previous, const Token& token) const;
  int32_t LastEnd() const { return last_end_; }
  size_t Position() const { return pos_; }
  bool AtEnd() { return Peek().Kind == TokenKind::EndOfInput; }

  // Error recording: only the first problem of a parse is kept.
  void Error(TextSpan span, const Wording& wording, std::u16string_view code = u"WD2001");
  void CommaError(TextSpan span, std::u16string_view message);
  void TrailingComma(const Token& comma, std::u16string_view closer);
  bool HasErrors() const { return !errors_.empty(); }
  void AppendError(SyntaxError error) { errors_.push_back(std::move(error)); }
  std::optional<SyntaxError> UnitDiagnosis(int32_t offset) const;
  std::optional<SyntaxError> Diagnose(TextSpan span);

  // The precedence ladder, loosest first.
  NodePtr ParseExpression();
  NodePtr ParseConditional();
  NodePtr ParseNullFallback();
  NodePtr ParseOr();
  NodePtr ParseAnd();
  NodePtr ParseNot();
  NodePtr ParseEquality();
  NodePtr ParseRelational();
  NodePtr ParsePipe();
  NodePtr ParseRange();
  NodePtr ParseAdditive();
  NodePtr ParseMultiplicative();
  NodePtr ParseSign();
  NodePtr ParsePower();

  // Primaries and postfix links.
  NodePtr ParsePrimary();
  NodePtr ParsePostfix(NodePtr node, bool casts);
  NodePtr ParseOperand(bool casts) { return ParsePostfix(ParsePrimary(), casts); }

  // Node making.
  template <typename T>
  std::shared_ptr<T> Make(TextSpan span) {
    auto node = std::make_shared<T>();
    node->Span = span;
    node->Storage = storage_;
    return node;
  }
  NodePtr MakeError(TextSpan span) { return Make<ErrorNode>(span); }
  // A view of a token's text that lives as long as the tree.
  NodeText Keep(const Token& token);
  NodeText Keep(std::u16string text);
  NodeText Source(TextSpan span) const;
  std::u16string_view Text() const { return text_; }

  static bool IsPunct(const Token& token, std::u16string_view text) {
    return token.Kind == TokenKind::Punctuation && token.Text == text;
  }
  static bool IsWord(const Token& token, std::u16string_view text) {
    return token.Kind == TokenKind::Identifier && token.Text == text;
  }
  static TextSpan Between(int32_t start, int32_t end) {
    return TextSpan{start, end - start < 1 ? 0 : end - start};
  }

 private:
  std::optional<SyntaxError> SplitOperator(int32_t offset);
  std::optional<SyntaxError> ForeignOperator(int32_t offset) const;
  std::optional<SyntaxError> Increment(int32_t offset) const;

  using Selector = std::optional<std::u16string_view> (ParserCore::*)(const Token&);
  NodePtr LeftToRight(NodePtr (ParserCore::*next)(), Selector selector);
  std::optional<std::u16string_view> NullFallbackOperator(const Token& token);
  std::optional<std::u16string_view> OrOperator(const Token& token);
  std::optional<std::u16string_view> AndOperator(const Token& token);
  std::optional<std::u16string_view> AdditiveOperator(const Token& token);
  std::optional<std::u16string_view> MultiplicativeOperator(const Token& token);
  NodePtr ParseCatch(NodePtr expression);

  NodePtr ParseLiteral(const Token& token, LiteralKind kind);
  NodePtr ParseString(const Token& token);
  NodePtr ParsePathLiteral(const Token& token, LiteralKind kind);
  NodePtr ParseWord();
  NodePtr ParsePunctuation();
  NodePtr ParseList();
  NodePtr ParseMap(std::u16string_view closer);
  NodePtr ParseLambda();
  NodePtr ParseFunctionBlock();
  void ReadParameterType(ParameterNode& parameter, const Token& colon);
  NodePtr ParseMatch();
  NodePtr ParseTryEach();
  NodePtr ParseThrow();
  NodePtr ParseLeadingDot();
  ArgumentListPtr ParseArguments();
  NodePtr ParseCast(NodePtr operand);
  bool QuestionMarksNullable();

  // Skips a token without counting brackets or reporting advice.
  void PassOver();

  std::shared_ptr<TreeStorage> storage_;
  std::u16string_view text_;
  Lexer lexer_;
  std::deque<Token> buffer_;
  size_t pos_ = 0;
  std::vector<SyntaxError> errors_;
  std::unordered_set<const ExprNode*> parenthesized_;
  int depth_ = 0;
  int32_t last_end_ = 0;
  std::vector<int> open_conditionals_;
  bool bare_ = false;
  bool match_arm_ = false;
  bool read_end_ = false;

  friend class FlagSaver;
};

// Saves a parser flag and restores it when the construct ends.
class FlagSaver {
 public:
  FlagSaver(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagSaver() { flag_ = saved_; }
  FlagSaver(const FlagSaver&) = delete;
  FlagSaver& operator=(const FlagSaver&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace Wendril::Syntax
