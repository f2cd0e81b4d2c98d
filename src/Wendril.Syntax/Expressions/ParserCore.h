// The state of one expression parse and the methods of every precedence
// level and primary form. ExpressionParser's entry points make one, run it
// and return its ParseResult; nothing is shared between parses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/NodeArena.h"
#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Expressions/TokenBuffer.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/Token.h"

namespace Wendril::Syntax {

// A node still being built; handed out as ExprPtr.
using NodePtr = ExprNode*;

class ParserCore {
 public:
  ParserCore(const ParserCore&) = delete;
  ParserCore& operator=(const ParserCore&) = delete;
  // With `arena`, the nodes go into that arena (a string's parts into the
  // tree that holds the string) and the result's Arena stays null.
  ParserCore(const std::shared_ptr<const std::u16string>& text, int32_t start, bool bare = false,
             int nesting = 0, const std::shared_ptr<NodeArena>& arena = nullptr);
  // A text given as a view is copied once, into the allocation that also
  // holds the parse's arena; ResultText is the copy, held with the arena.
  explicit ParserCore(std::u16string_view text, int32_t start = 0, bool bare = false);
  // A text read where it lies, its nodes put into `arena`: the caller keeps
  // the text as long as the arena, so nothing is copied (a string's parts
  // that need a shared text get one copy, made when first asked for).
  ParserCore(std::u16string_view text, const std::shared_ptr<NodeArena>& arena, int32_t start,
             bool bare, int nesting);
  std::shared_ptr<const std::u16string> ResultText() const;

  // Brackets, signs, nots, conditionals and strings inside { } parts nest
  // by recursion; past this depth the parse stops with an error instead of
  // running out of stack (about 1 KB of stack per level).
  static constexpr int kMaxNesting = 128;
  // A run of operators or postfix links makes a tree as deep as the run;
  // past this length the run stops, so walking or freeing the tree cannot
  // run out of stack either.
  static constexpr int kMaxChain = 10000;
  // Enters one level of nesting; false (with the error recorded) when that
  // is one too many. Every true is paired with a Leave.
  // Both run for every operand: the checks are inline, the errors out of line.
  bool Enter() {
    if (nesting_ >= kMaxNesting) return TooDeep();
    ++nesting_;
    return true;
  }
  void Leave() { --nesting_; }
  bool ChainTooLong(int links) { return links >= kMaxChain && TooLong(); }
  int Nesting() const { return nesting_; }

  ParseResult Finish(const ExprPtr* nodes, size_t count);
  // The roots gathered since `mark` (see Mark) as the result's nodes.
  ParseResult FinishGathered(size_t mark);

  // Entry-point bodies.
  NodePtr ParseRootExpression();
  NodePtr ParseStatement();
  // Both gather their roots (see Mark), so a parse's root list needs no
  // allocation of its own.
  void ParseStatements();
  void ParseNamedArguments();
  void ExpectEnd();
  NodePtr ParseBareReference();
  bool FlagAhead(size_t& count);

  // The token cursor.
  // Every precedence level peeks at the current token, so it is cached,
  // with the ladder level that could take it as a binary operator.
  const Token& Peek(size_t n = 0) {
    if (n == 0 && current_) return *current_;
    return PeekAhead(n);
  }
  const Token& PeekAhead(size_t n);
  // The binding levels, loosest first: 1 catch, 2 ? :, 3 ??, 4 or, 5 and,
  // 6 not, 7 equality, 8 relational, 9 pipe, 10 range, 11 additive,
  // 12 multiplicative, 13 sign, 14 power; 0 for a token that is no operator.
  static constexpr int kLevels = 15;
  // The level that takes the current token as a binary operator, from the
  // one precedence table (ParserCore.cpp), and the operator the tree
  // records for it.
  int CurrentLevel() {
    if (!current_) Peek();
    if (current_level_ < 0) ResolveOperator();
    return current_level_;
  }
  std::u16string_view CurrentOperator() {
    CurrentLevel();
    return current_operator_;
  }
  // Consumes the current token (never the end) and reports its advice.
  const Token& Advance() {
    const Token& token = Peek();
    if (token.Kind != TokenKind::EndOfInput) {
      ++pos_;
      current_ = nullptr;
      last_end_ = token.Span.Start + token.Span.Length;
      if (token.Kind == TokenKind::Punctuation && token.Text.size() == 1) {
        const char16_t c = token.Text[0];
        if (c == u'(' || c == u'[' || c == u'{') ++depth_;
        if (c == u')' || c == u']' || c == u'}') --depth_;
      }
    }
    if (token.Advice()) ReportAdvice(token);
    return token;
  }
  void ReportAdvice(const Token& token);
  // The token taken, or (reported as missing) an empty one at the last end,
  // valid until the next one missing.
  const Token& Expect(std::u16string_view expected, std::u16string_view context) {
    if (IsPunct(Peek(), expected)) return Advance();
    return Missing(expected, context);
  }
  // Literals pass their lengths as written: measuring them costs more than
  // the check itself, and the context is only read for an error.
  template <size_t N, size_t M>
  const Token& Expect(const char16_t (&expected)[N], const char16_t (&context)[M]) {
    if (IsPunct(Peek(), expected)) return Advance();
    return Missing(std::u16string_view(expected, N - 1), std::u16string_view(context, M - 1));
  }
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
  template <size_t N>
  void TrailingComma(const Token& comma, const char16_t (&closer)[N]) {
    TrailingComma(comma, std::u16string_view(closer, N - 1));
  }
  bool HasErrors() const { return !errors_.empty(); }
  void AppendError(SyntaxError error) { errors_.push_back(std::move(error)); }
  // Counts the steps of the parses of a string's parts.
  void AddSteps(int64_t steps) { nested_steps_ += steps; }
  std::optional<SyntaxError> UnitDiagnosis(int32_t offset) const;
  std::optional<SyntaxError> Diagnose(TextSpan span);

  // The binary operators: catch and the conditional by their own functions,
  // the levels from ?? to multiplication by one precedence-climbing loop
  // over the table (only operators of level `lowest` or tighter join), signs
  // and power by their own.
  NodePtr ParseExpression();
  NodePtr ParseConditional();
  // The conditional after its test, the "?" current.
  NodePtr ParseConditionalRest(NodePtr condition);
  NodePtr ParseBinary(int lowest);
  // ParseBinary's loop over the operators that join `left`, the first one current.
  [[gnu::noinline]] NodePtr JoinBinary(NodePtr left, int lowest, int loosest);
  NodePtr ParseNullFallback() { return ParseBinary(3); }
  NodePtr ParseRange() { return ParseBinary(10); }
  NodePtr ParseNot();
  NodePtr ParseSign();
  // A "-" or "+" and its operand, the sign current.
  NodePtr ParseSigned();
  NodePtr ParsePowerOf(NodePtr base);

  // Primaries and postfix links.
  // Every recursion of the parser but signs, nots and conditionals passes
  // through here, so this is where nesting is counted. In line, as ParseOperand.
  NodePtr ParsePrimary() {
    if (!Enter()) return MakeError(TextSpan{Peek().Span.Start, 0});
    NodePtr node = ParsePrimaryBody();
    Leave();
    return node;
  }
  NodePtr ParsePostfix(NodePtr node, bool casts);
  NodePtr ParseOperand(bool casts) {
    NodePtr primary = ParsePrimary();
    // Only a word ("as") or a punctuation starting with one of "-.?[(" may continue a chain,
    // as ParsePostfix's first look finds: most operands end here without its call.
    const Token& next = Peek();
    if (next.Kind == TokenKind::Identifier) return ParsePostfix(primary, casts);
    if (next.Kind != TokenKind::Punctuation || next.Text.empty()) return primary;
    const char16_t first = next.Text[0];
    if (first != u'-' && first != u'.' && first != u'?' && first != u'[' && first != u'(') {
      return primary;
    }
    return ParsePostfix(primary, casts);
  }

  // Node lists are gathered on one stack shared by the whole parse (nested
  // lists push and take above their parent's items), then copied into the
  // arena at their end: no list allocates on its own.
  size_t Mark() const { return gathered_.size(); }
  void Gather(ExprPtr item) { gathered_.push_back(item); }
  template <typename T>
  NodeList<T> Take(size_t mark) {
    NodeList<T> list = arena_->List<T>(gathered_.data() + mark, gathered_.size() - mark);
    gathered_.resize(mark);
    return list;
  }

  // Node making.
  // Nodes live in the parse's arena.
  template <typename T>
  T* Make(TextSpan span) {
    T* node = arena_->New<T>();
    node->Span = span;
    return node;
  }
  ArgumentList* MakeArguments() { return arena_->New<ArgumentList>(); }
  NodeArena& Arena() { return *arena_; }
  // The parsed text as a shared string, for the parses of a string's parts.
  const std::shared_ptr<const std::u16string>& SharedText() {
    if (!shared_text_) ShareText();
    return shared_text_;
  }
  const std::shared_ptr<NodeArena>& SharedArena() const { return arena_; }
  NodePtr MakeError(TextSpan span) { return Make<ErrorNode>(span); }
  // A view of a token's text that lives as long as the tree.
  NodeText Keep(const Token& token);
  NodeText Keep(std::u16string_view text) { return arena_->Copy(text); }
  NodeText Source(TextSpan span) const;
  std::u16string_view Text() const { return text_; }

  static bool IsPunct(const Token& token, std::u16string_view text) {
    return token.Kind == TokenKind::Punctuation && token.Text == text;
  }
  static bool IsWord(const Token& token, std::u16string_view text) {
    return token.Kind == TokenKind::Identifier && token.Text == text;
  }
  // The literal forms compare lengths first and then a few code units; they
  // run for every token at every precedence level.
  template <size_t N>
  static bool IsPunct(const Token& token, const char16_t (&text)[N]) {
    return token.Kind == TokenKind::Punctuation && Same(token.Text, text);
  }
  template <size_t N>
  static bool IsWord(const Token& token, const char16_t (&text)[N]) {
    return token.Kind == TokenKind::Identifier && Same(token.Text, text);
  }
  template <size_t N>
  static bool Same(std::u16string_view have, const char16_t (&text)[N]) {
    if (have.size() != N - 1) return false;
    for (size_t i = 0; i + 1 < N; ++i) {
      if (have[i] != text[i]) return false;
    }
    return true;
  }
  static TextSpan Between(int32_t start, int32_t end) {
    return TextSpan{start, end - start < 1 ? 0 : end - start};
  }

 private:
  struct OwnedText;
  ParserCore(const std::shared_ptr<OwnedText>& owned, int32_t start, bool bare);

  std::optional<SyntaxError> SplitOperator(int32_t offset);
  std::optional<SyntaxError> ForeignOperator(int32_t offset) const;
  std::optional<SyntaxError> Increment(int32_t offset) const;

  // Expect's error: reports what is missing and answers missing_.
  [[gnu::noinline]] const Token& Missing(std::u16string_view expected, std::u16string_view context);
  void ResolveOperator();
  void ShareText();
  // Record the nesting and chain errors; false and true, as Enter and ChainTooLong answer.
  bool TooDeep();
  bool TooLong();
  void ReadToken();
  NodePtr ParseCatch(NodePtr expression);

  NodePtr ParsePrimaryBody();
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

  std::shared_ptr<const std::u16string> shared_text_;
  // The parse's own arena when it makes one; arena_ is that or the caller's,
  // which the caller holds for the whole parse, so no count is taken for it.
  std::shared_ptr<NodeArena> made_arena_;
  const std::shared_ptr<NodeArena>& arena_;
  bool own_arena_;
  std::u16string_view text_;
  Lexer lexer_;
  // Never shrinks, so references to its tokens stay valid for the parse.
  TokenBuffer buffer_;
  size_t pos_ = 0;
  const Token* current_ = nullptr;
  // -1 until asked for.
  int current_level_ = -1;
  std::u16string_view current_operator_;
  std::vector<SyntaxError> errors_;
  // What Missing made last; most parses make none.
  std::optional<Token> missing_;
  // The first items stand inline, so most parses gather without allocating.
  class Gathered {
   public:
    size_t size() const { return size_; }
    const ExprPtr* data() const { return more_.empty() ? first_ : more_.data(); }
    void push_back(ExprPtr item) {
      if (more_.empty() && size_ < kFirst) {
        first_[size_++] = item;
        return;
      }
      if (more_.empty()) more_.assign(first_, first_ + size_);
      more_.push_back(item);
      ++size_;
    }
    void resize(size_t size) {
      size_ = size;
      if (!more_.empty()) more_.resize(size);
    }

   private:
    static constexpr size_t kFirst = 32;
    ExprPtr first_[kFirst];
    std::vector<ExprPtr> more_;
    size_t size_ = 0;
  };
  Gathered gathered_;
  // The nodes written inside ( ); few per parse, so a list.
  std::vector<const ExprNode*> parenthesized_;
  int depth_ = 0;
  int32_t last_end_ = 0;
  std::vector<int> open_conditionals_;
  bool bare_ = false;
  bool match_arm_ = false;
  int nesting_ = 0;
  int64_t nested_steps_ = 0;
  // The end-of-input token is stored: nothing follows it.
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
