// The state of one code-form parse and the operations that read each
// construct. Internal to the code parser: CodeParser::Parse makes one, runs
// it and keeps only the document. The frame, the extent scanner, statements,
// branches, elements and declarations live in their own .cpp files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/WordSet.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Metadata/DeclarationBlocks.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

// Where an expression's extent ends (see CodeReader::ReadExpression).
enum class ExtentMode : uint8_t {
  StatementValue,
  RuleValue,
  BlockHead,
  Group,
  Argument,
  ParameterList,
  ArmPattern,
};

struct Extent {
  int32_t Start = 0;
  int32_t End = 0;
  bool Empty() const { return End <= Start; }
  TextSpan Span() const { return TextSpan::FromBounds(Start, End); }
};

// The words CodeReader::ParseStatement reads, and those of statements that
// carry a block or declare something. Built once, read-only.
const WordSet& CodeStatementWords();
const WordSet& CodeCompoundWords();

class CodeReader {
 public:
  explicit CodeReader(std::shared_ptr<const SourceText> source);
  MarkupDocument Run();

  // ---- frame (CodeFrame.cpp)
  void ParseBody(MarkupElement* element, bool closes_with_brace, bool declaration_block);
  void ParseBodyLoop(MarkupElement* element, bool closes_with_brace, bool declaration_block);
  void EndStatement();
  // Where the skip of a crowded line stops: its line break, or a "}" that
  // closes an open block.
  int32_t SkipRestOfLine(int32_t i) const;
  // After the quoted text opened at `open`, or at its line's break when it is
  // not closed on that line.
  int32_t QuotedOnLineEnd(int32_t open) const;
  void SkipTrivia(bool statement_position);
  void SkipTriviaLookingAhead();
  static std::u16string BlockCommentText(std::u16string_view inside);
  struct Doc {
    std::u16string Text;
    int32_t Start = -1;
    bool Empty() const;
  };
  Doc TakeDoc();
  void AddDescription(MarkupElement* element, const Doc& doc, int32_t at);

  MarkupElement* Begin(MarkupElement* parent, std::u16string_view name, int32_t start,
                       std::optional<TextSpan> name_span, bool advance);
  std::unique_ptr<MarkupElement> NewElement(std::u16string_view name, int32_t start,
                                            std::optional<TextSpan> name_span);
  void Finish(MarkupElement* element, int32_t start, int32_t end = -1);
  void ParseBlock(MarkupElement* element, bool declaration_block);
  void AddText(MarkupElement* element, DecodedText text, TextSpan span);
  MarkupAttribute& AddAttribute(MarkupElement* element, std::u16string_view name, DecodedText value,
                                TextSpan span, std::optional<TextSpan> name_span,
                                char16_t quote = 0);
  MarkupAttribute& AddRawAttribute(MarkupElement* element, std::u16string_view name, TextSpan span,
                                   std::optional<TextSpan> name_span = std::nullopt);
  bool AddExpressionAttribute(MarkupElement* element, std::u16string_view name, ExtentMode mode,
                              std::u16string_view stop_word = {}, bool arrow_stops = false);
  void AttachFunctionBlocks();
  void PlaceRoot();
  void Error(TextSpan span, std::u16string_view code, std::u16string message,
             std::vector<QuickFix> fixes = {});
  void Spelling(TextSpan span, std::u16string message, std::u16string title,
                std::u16string replacement);

  // ---- extents and literals (CodeExtents.cpp, CodeLiterals.cpp)
  Extent ReadExpression(ExtentMode mode, bool rule_commas = false, bool list_mode = false,
                        std::u16string_view stop_word = {}, bool arrow_stops = false);
  bool LooksLikeAssignment() const;
  bool LooksLikeAssignmentAt(int32_t at) const;
  bool StatementStartsAfter(int32_t offset) const;
  bool ContinuesAfter(int32_t start, int32_t end) const;
  bool ContinuesBefore(int32_t offset) const;
  bool ArrowBelongsToExpression(int32_t start, int32_t arrow) const;
  bool FunctionBlockAhead(int32_t at, int32_t& params_start, int32_t& params_end,
                          int32_t& brace) const;
  // The ")" that closes the parameters opened at `open` on the same line,
  // before any quote; -1 when none does.
  int32_t ParametersClose(int32_t open) const;
  // Whether a "{" comes after `i` on its line (before the next line feed).
  bool BraceOnLine(int32_t i) const;
  void ParseFunctionBlock(int32_t fn_at, int32_t params_start, int32_t params_end, int32_t brace,
                          bool arm_body);
  int32_t SkipQuoted(int32_t open);
  bool ClosesAnotherString(int32_t open, int32_t close) const;
  bool ReadString(DecodedText& text, TextSpan& span);
  bool ReadText(DecodedText& text, TextSpan& span);
  bool AtText() const;
  std::u16string_view ReadName(bool dotted);
  TextSpan ReadNameSpan(bool dotted);
  std::vector<TextSpan> ReadNameList(bool dotted);
  TextSpan ReadTypeSpan();
  TextSpan ReadRegexSpan();
  bool TryWord(std::u16string_view word);
  bool WordAt(int32_t at, std::u16string_view word) const;
  bool Lookahead(std::u16string_view text) const;
  bool PeekAfterSpaces(char16_t c) const;
  bool AtStatementEnd() const;
  bool TrailingCommentAt(int32_t offset) const;
  int32_t FindWord(int32_t start, int32_t end, std::u16string_view word) const;
  Extent Trimmed(int32_t start, int32_t end) const;
  int32_t NameEnd(int32_t at, bool dotted) const;

  // ---- statements (CodeStatements.cpp)
  void ParseStatement(MarkupElement* parent);
  void ParseStatementAt(MarkupElement* parent);
  void ParseAssignment(MarkupElement* parent, int32_t start, Doc& doc);
  void ParseDo(MarkupElement* parent, int32_t start);
  void ParseLet(MarkupElement* parent, int32_t start, std::u16string_view name,
                int32_t keyword_length, Doc& doc);
  void ParseEcho(MarkupElement* parent, int32_t start);
  void ParseOptionalValue(MarkupElement* parent, int32_t start, std::u16string_view word,
                          std::u16string_view attribute);
  void ParsePositionalValue(MarkupElement* parent, int32_t start);
  bool StartsPositionalValue() const;
  void ParseBare(MarkupElement* parent, int32_t start, std::u16string_view word);
  void ParseImport(MarkupElement* parent, int32_t start);
  void ParseKeywordBlock(MarkupElement* parent, int32_t start, std::u16string_view word);
  void ParseThrow(MarkupElement* parent, int32_t start);
  bool CallThenArrow(int32_t after_word) const;
  bool ArrowAfterName(int32_t after_word) const;
  bool StartsForeignFunction(int32_t after_word) const;
  bool StartsDeclaration(int32_t after_word) const;
  bool StartsPolicy(int32_t after_word) const;
  bool StartsOverride(int32_t after_word) const;
  bool LooksLikeCall(int32_t at) const;

  // ---- branches, loops, match and try (CodeBranches.cpp)
  void ParseIf(MarkupElement* parent, int32_t start);
  void ParseIfBody(MarkupElement* element);
  void ParseElseChain(MarkupElement* parent, bool elif_allowed);
  void ParseGuard(MarkupElement* parent, int32_t start);
  void ParseWhile(MarkupElement* parent, int32_t start);
  void ParseFor(MarkupElement* parent, int32_t start);
  void ParseMatch(MarkupElement* parent, int32_t start);
  void ParseArm(MarkupElement* match);
  void ParseRetiredArm(MarkupElement* match, int32_t start, std::u16string_view word);
  void ParseTry(MarkupElement* parent, int32_t start);
  void ParseHandlers(MarkupElement* owner, bool finally_allowed);
  void ParseCatchHead(MarkupElement* element);
  bool LineEndsHere(int32_t at) const;
  int32_t BranchWordOnLine(int32_t from, std::u16string_view& word) const;

  // ---- elements and argument lists (CodeElements.cpp)
  void ParseGenericElement(MarkupElement* parent, int32_t start);
  void ParseAttributeList(MarkupElement* element);
  bool StartsNamedArgument(int32_t at) const;
  void ParseDeclarationOptions(MarkupElement* element);
  // An optional "extends Name" after a declaration's head; `missing` is the
  // message when the name is left out.
  void ParseExtends(MarkupElement* element, std::u16string_view missing);

  // ---- declarations (CodeDeclarations.cpp)
  bool StartsDeclarationLine(int32_t at) const;
  MarkupElement* ParseFn(MarkupElement* parent, int32_t start, Doc& doc, bool is_override,
                         int32_t keyword_length);
  MarkupElement* ParseType(MarkupElement* parent, int32_t start, std::u16string_view word,
                           Doc& doc);
  MarkupElement* ParseEnum(MarkupElement* parent, int32_t start, Doc& doc);
  MarkupElement* ParseError(MarkupElement* parent, int32_t start, Doc& doc);
  MarkupElement* ParseJob(MarkupElement* parent, int32_t start, Doc& doc);
  void ParsePolicy(MarkupElement* parent, int32_t start, std::u16string_view word, Doc& doc);
  void ParseExtend(MarkupElement* parent, int32_t start, Doc& doc);
  void ReadDeclarationName(MarkupElement* element, bool add_empty);
  int32_t UnclosedParametersEnd(int32_t from) const;

  // ---- declaration blocks (CodeDeclarationBlocks.cpp)
  // True when the member line ended with a comma (no statement-end check).
  bool ParseMemberLine(MarkupElement* element);
  const DeclarationBlocks::Block& BlockOf(const MarkupElement* element) const;
  bool RuleLineAhead(std::u16string_view& word) const;
  void ParseRule(MarkupElement* element, std::u16string_view word);
  void ParseField(MarkupElement* element, ExtentMode mode);
  void ParseConstruct(MarkupElement* element, Doc& doc);
  void ParseFactoryFunction(MarkupElement* element);
  void ParseRetiredVariants();
  bool RuleValueFollowsComma(int32_t comma) const;
  bool TryMisplacedPatternAnchor(int32_t& literal_end) const;

  // ---- character helpers
  char16_t At(int32_t i) const { return i >= 0 && i < n_ ? t_[i] : u'\0'; }
  bool Blank(int32_t i) const { return At(i) == u' ' || At(i) == u'\t'; }
  void SkipBlanks() {
    while (pos_ < n_ && (t_[pos_] == u' ' || t_[pos_] == u'\t')) ++pos_;
  }
  int32_t AfterBlanks(int32_t i) const {
    while (i < n_ && (t_[i] == u' ' || t_[i] == u'\t')) ++i;
    return i;
  }
  int32_t AfterWhiteSpace(int32_t i) const;
  // CR, LF and CR LF all end a line. A CR LF ends at its LF, so that a line
  // comment or a skipped line keeps its CR as before.
  bool LineBreakAt(int32_t i) const {
    return i < n_ && (t_[i] == u'\n' || (t_[i] == u'\r' && At(i + 1) != u'\n'));
  }
  // The line break that ends the line holding `i`, or the end of the text.
  int32_t ToLineBreak(int32_t i) const {
    while (i < n_ && !LineBreakAt(i)) ++i;
    return i;
  }
  // Unicode white space, line breaks included, with the ASCII case inline.
  static bool IsWs(char16_t c) {
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return CharClass::IsWhiteSpace(c);
  }
  static bool IsNameStart(char16_t c) {
    if (c < 0x80) return CharClass::IsAsciiLetter(c) || c == u'_';
    return CharClass::IsIdentifierStart(c);
  }
  static bool IsNameChar(char16_t c) {
    if (c < 0x80) return CharClass::IsAsciiLetter(c) || CharClass::IsAsciiDigit(c) || c == u'_';
    return CharClass::IsIdentifierChar(c);
  }
  bool NameStartAt(int32_t i) const { return i < n_ && IsNameStart(t_[i]); }
  bool NameCharAt(int32_t i) const { return i >= 0 && i < n_ && IsNameChar(t_[i]); }
  std::u16string_view Text(int32_t start, int32_t end) const {
    return t_.substr(start, end > start ? end - start : 0);
  }

  std::shared_ptr<const SourceText> source_;
  std::u16string_view t_;
  int32_t n_ = 0;
  MarkupDocument document_;
  int32_t pos_ = 0;
  Doc pending_doc_;
  MarkupElement* trivia_ = nullptr;
  bool commas_end_statements_ = false;
  bool in_model_body_ = false;
  std::unique_ptr<MarkupElement> root_;
  // Function blocks waiting to be attached, by the offset of their brace.
  std::vector<std::pair<int32_t, std::unique_ptr<MarkupElement>>> blocks_;
  // The bracket stack of the extent scanner; nested scans use its top part.
  std::vector<uint8_t> brackets_;
  // Nesting depth of blocks and statements; input nested deeper than
  // kMaxNesting is skipped so that it cannot run the parser off its stack.
  static constexpr int32_t kMaxNesting = 400;
  int32_t depth_ = 0;
  // Bodies being read that close with "}".
  int32_t brace_blocks_ = 0;
  // What the lookaheads already learnt: the close of each "(" a parameter
  // scan passed (-1: none).
  mutable std::unordered_map<int32_t, int32_t> parens_;
  // The last stretch BraceOnLine passed: from brace_from_, the first "{" or
  // line feed is at brace_at_ (n_: neither).
  mutable int32_t brace_from_ = -1;
  mutable int32_t brace_at_ = -1;
  // The characters the lookaheads examined and the blocks the attachment of
  // function blocks passed: tests count them to show that nothing is read
  // again per item.
  mutable int64_t scan_steps_ = 0;
  // What regex scans over t_ up to n_ found never closes (see Lexer::RegexMisses).
  mutable Lexer::RegexMisses regex_misses_;

 public:
  int64_t ScanSteps() const { return scan_steps_; }
};

}  // namespace Wendril::Syntax
