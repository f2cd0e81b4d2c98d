// Turns expression text (attribute values, { } parts, code-form expression
// parts) into Tokens, one at a time. Besides numbers, strings, names and
// operators it reads the literals written without quotes: e-mails, uuids,
// urls, durations, slash and file paths, regexes. Whether "/", "." or "~"
// starts such a literal depends on the token read before (Previous), the
// lexer's one piece of context. It never fails: what it cannot read becomes
// an error token with advice for the parser to report.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Grammar/Token.h"
#include "Wendril.Syntax/Grammar/WordSet.h"

namespace Wendril::Syntax {

class Lexer {
 public:
  // Reads `text` from `start` up to `end`; a negative end means the text's
  // length. The text must outlive the lexer and its tokens.
  Lexer(std::u16string_view text, int32_t start = 0, int32_t end = -1);

  std::u16string_view Text;
  // The offset of the next character to read.
  int32_t Position = 0;
  // Where reading stops.
  int32_t End = 0;
  // The token taken before the current one; the default token means nothing
  // was read yet. NextToken does not set it: whoever takes tokens stores each
  // one here before asking for the next.
  Token Previous;
  // For a reader that keeps every token it takes where it stays put (the
  // expression parser's buffer): the lexer then reads the token before at
  // `taken`, not in Previous, so nothing is copied per token. Null: Previous.
  void Follow(const Token* taken) { followed_ = taken; }

  Token NextToken();
  // Whether a value may start here, from Previous.
  bool ValueCanStart() const;
  // End of a uuid or an e-mail address at `start`, or -1.
  int32_t UuidEnd(int32_t start) const;
  int32_t EmailEnd(int32_t start) const;

  // Characters the e-mail and duration tries of this lexer have examined:
  // tests hold it to a small multiple of the text's length, so a scan that
  // goes back over the same run for every token shows up without a clock.
  int64_t ScanSteps() const { return scan_steps_; }

  // Every token of the range, the end-of-input token excluded.
  static std::vector<Token> Tokenize(std::u16string_view text, int32_t start = 0, int32_t end = -1);

  // The scanners answer the end offset of what they found at `start`, or -1.
  static int32_t FilePathEnd(std::u16string_view text, int32_t start, int32_t end);
  static int32_t SlashPathEnd(std::u16string_view text, int32_t start, int32_t end);
  // A slash path, or -1 when there is none or a regex literal stands there.
  static int32_t SlashPathLiteralEnd(std::u16string_view text, int32_t start, int32_t end);
  static int32_t RegexEnd(std::u16string_view text, int32_t start, int32_t end);
  // The states (position, inside a [ ] class or not) that regex scans went
  // through without finding their closing "/": a later scan that reaches one
  // fails the same way, whatever "/" it started from, so "(/[" repeated is
  // not scanned to the line's end once per "/". A byte per character from
  // `Base`, as far as missed scans reached; valid for one text and end.
  // Path scans remember alike the close of each "{" they passed (-1: none on its line).
  struct RegexMisses {
    std::vector<std::uint8_t> States;
    int32_t Base = 0;
    std::vector<int32_t> BraceCloses;
  };
  // The two scanners above with such a memory, adding what they examine to `steps`.
  static int32_t SlashPathLiteralEnd(std::u16string_view text, int32_t start, int32_t end,
                                     RegexMisses& misses, int64_t& steps);
  static int32_t RegexEnd(std::u16string_view text, int32_t start, int32_t end, RegexMisses& misses,
                          int64_t& steps);
  static int32_t UrlEnd(std::u16string_view text, int32_t start, int32_t end);
  static int32_t DurationEnd(std::u16string_view text, int32_t start, int32_t end);

  // For callers that look at a line without a token history: whether a value
  // may start at the "/" at `slash`, looking back no further than
  // `line_start`.
  static bool RegexCanStart(std::u16string_view text, int32_t slash, int32_t line_start);
  // A path with "$name" or a { } group that is not a route parameter.
  static bool SlashPathFillsIn(std::u16string_view path);
  // "{id}", "{rest*}", "{page?}".
  static bool IsRouteParameter(std::u16string_view text);
  // The end (after its "}") of the route parameter whose "{" is at `open`,
  // or -1. Reads only the parameter's own characters, so a caller walking a
  // long path stays linear.
  static int32_t RouteParameterEnd(std::u16string_view text, int32_t open, int32_t end);
  // Whether the "/" at `slash` is the first of the two after a url scheme's
  // ":" (so "//" starts no comment).
  static bool AfterUrlScheme(std::u16string_view text, int32_t slash);
  static bool IsIdentifierChar(char16_t c);

  // Words the parsers never take as names.
  static const WordSet& ReservedWords();
  static bool IsReservedWord(std::u16string_view word) { return ReservedWords().Contains(word); }
  // The operator spellings that are not words, longest first.
  static const WordSet& OperatorSpellings();
  // Tried in this order.
  static const WordSet& UrlSchemes();
  static const WordSet& DurationUnits();

 private:
  [[gnu::noinline]] Token ReadAfterSpaces();
  Token Make(TokenKind kind, int32_t start, int32_t end);
  Token Make(TokenKind kind, int32_t start, int32_t end, TokenText text);
  int32_t SkipTrivia();
  Token ReadWord(int32_t start, bool digit);
  Token ReadString(int32_t start);
  std::optional<Token> ReadTextBlock(int32_t start);
  int32_t SigilNameEnd(int32_t start, int32_t& name_start) const;
  Token ReadOperatorOrError(int32_t start);
  [[gnu::noinline]] Token ReadError(int32_t start);
  int32_t TryDuration(int32_t start);

  // A local part that ran from email_miss_start_ to email_miss_end_ without
  // making an address: every start inside that run fails the same way (the
  // rest of the scan does not depend on where the run began), so "1+1+...+1"
  // is not scanned again for each of its numbers. Likewise a failed duration
  // from duration_miss_start_ reaches the same failing group from any digit
  // up to duration_miss_end_. Mutable: a cache of answers, not state.
  // The token before, as Follow or Previous gives it.
  const Token& Before() const { return followed_ ? *followed_ : Previous; }
  const Token* followed_ = nullptr;

  mutable int32_t email_miss_start_ = -1;
  mutable int32_t email_miss_end_ = -1;
  int32_t duration_miss_start_ = -1;
  int32_t duration_miss_end_ = -1;
  mutable int64_t scan_steps_ = 0;
  RegexMisses regex_misses_;

 public:
  // The scanners above with this lexer's memory of regex misses, its steps counted.
  int32_t SlashPathLiteralEndHere(int32_t start);
  int32_t RegexEndHere(int32_t start);
};

}  // namespace Wendril::Syntax
