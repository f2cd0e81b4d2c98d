#include "Wendril.Syntax/Grammar/Lexer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Grammar/ScanChars.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Syntax {

using namespace std::string_view_literals;

namespace {

struct LexerTables {
  WordSet reserved{u"and", u"or",   u"not",  u"eq",    u"ne",   u"lt", u"le",    u"gt",   u"ge",
                   u"in",  u"step", u"true", u"false", u"null", u"fn", u"match", u"catch"};
  WordSet url_schemes{u"https", u"http", u"wss", u"ws", u"ftp"};
  WordSet duration_units{u"y", u"mo", u"w", u"d", u"h", u"min", u"m", u"s", u"ms"};
  // The operator spellings by their first (ASCII) character, longest first,
  // so a scan tries only the few that can match. No character starts more
  // than four spellings.
  struct Candidates {
    std::array<std::u16string_view, 4> Spellings;
    size_t Count = 0;
    // The length of the longest spelling that `text` holds at `start` (its
    // first unit being theirs), or 0.
    int32_t Match(std::u16string_view text, int32_t start, int32_t end) const {
      // Brackets, commas and the like are their one spelling.
      if (Count == 1 && Spellings[0].size() == 1) return 1;
      const int32_t left = end - start;
      for (size_t k = 0; k < Count; ++k) {
        const std::u16string_view spelling = Spellings[k];
        const auto n = static_cast<int32_t>(spelling.size());
        if (n > left) continue;
        int32_t i = 1;
        while (i < n && text[start + i] == spelling[i]) ++i;
        if (i == n) return n;
      }
      return 0;
    }
  };
  std::array<Candidates, 128> by_first;

  LexerTables() {
    for (auto spelling : OperatorTable::Symbols()) {
      if (spelling.empty() || spelling[0] >= 128) continue;
      auto& candidates = by_first[spelling[0]];
      if (candidates.Count < candidates.Spellings.size()) {
        candidates.Spellings[candidates.Count++] = spelling;
      }
    }
  }
};

// What an ASCII unit can start, so that NextToken decides by one look which
// reading to try. Operator: brackets, commas and operator characters, which
// start nothing but an operator. Other: the units whose reading depends on
// the token before or on more than the next unit (".", "~", "/", "`", "_")
// and white space. Built by the compiler, so a start-up pays nothing for it.
enum class Starts : unsigned char { Operator, Sigil, Letter, Digit, Quote, Other };
struct StartsTable {
  Starts Of[128] = {};
  constexpr StartsTable() {
    constexpr std::u16string_view others = u".~/`_";
    for (char16_t c = 0; c < 128; ++c) {
      const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      const bool digit = c >= u'0' && c <= u'9';
      const bool space = c == u' ' || (c >= 0x09 && c <= 0x0D);
      Of[c] = letter                                                 ? Starts::Letter
              : digit                                                ? Starts::Digit
              : c == u'$' || c == u'@'                               ? Starts::Sigil
              : c == u'"' || c == u'\''                              ? Starts::Quote
              : space || others.find(c) != std::u16string_view::npos ? Starts::Other
                                                                     : Starts::Operator;
    }
  }
};
constexpr StartsTable kStarts{};

// Inlined so that a punctuation token pays only the guard's load, not a
// call.
[[gnu::always_inline]] inline const LexerTables& Tables() {
  static const LexerTables tables;
  return tables;
}

bool IsLetterOrUnderscore(char16_t c) { return ScanChars::IsIdentifierStart(c); }

// Whether an e-mail address's local part may go on past a word with `after`.
inline bool LocalPartGoesOn(char16_t after) {
  return after == u'@' || after == u'.' || after == u'-' || after == u'+' || after == u'%';
}

// Whether the word at [start, word_end) may begin a uuid, a url or an e-mail
// address. A url's scheme and an address's local part start with the word, so
// the unit after it rules most words out; a uuid has its first dash 8 units in.
inline bool MayStartLiteral(std::u16string_view text, int32_t start, int32_t word_end,
                            int32_t stop) {
  if (start + 36 <= stop && text[start + 8] == u'-') return true;
  const char16_t after = word_end < stop ? text[word_end] : u' ';
  return after == u':' || LocalPartGoesOn(after);
}

}  // namespace

Lexer::Lexer(std::u16string_view text, int32_t start, int32_t end) : Text(text) {
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  End = end < 0 || end > length ? length : end;
  Position = std::clamp(start, 0, End);
  regex_misses_.Base = Position;
}

bool Lexer::IsIdentifierChar(char16_t c) { return ScanChars::IsIdentifierChar(c); }

const WordSet& Lexer::ReservedWords() { return Tables().reserved; }
const WordSet& Lexer::OperatorSpellings() { return OperatorTable::Symbols(); }
const WordSet& Lexer::UrlSchemes() { return Tables().url_schemes; }
const WordSet& Lexer::DurationUnits() { return Tables().duration_units; }

Token Lexer::Make(TokenKind kind, int32_t start, int32_t end) {
  // Every reading ends inside the text, so the view needs no checked substr.
  return Make(kind, start, end, std::u16string_view(Text.data() + start, end - start));
}

Token Lexer::Make(TokenKind kind, int32_t start, int32_t end, TokenText text) {
  Position = end;
  return Token(kind, std::move(text), TextSpan{start, end - start});
}

bool Lexer::ValueCanStart() const {
  const Token& previous = Before();
  switch (previous.Kind) {
    case TokenKind::EndOfInput:
      return true;
    case TokenKind::Identifier:
      return Lexicon::ValueStartWords().Contains(previous.Text);
    case TokenKind::Punctuation:
      return !previous.Text.empty() && Lexicon::RegexCanFollow(previous.Text.back());
    case TokenKind::Error:
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::Variable:
    case TokenKind::Command:
    case TokenKind::Regex:
    case TokenKind::Email:
    case TokenKind::Uuid:
    case TokenKind::Url:
    case TokenKind::Duration:
    case TokenKind::SlashPath:
    case TokenKind::FilePath:
      return false;
  }
  return false;
}

// Skips white space and comments. Answers the start of a block comment that
// runs to the end, or -1.
int32_t Lexer::SkipTrivia() {
  // Locals, so the loop keeps them in registers.
  const std::u16string_view text = Text.substr(0, End);
  const int32_t end = End;
  int32_t i = Position;
  int32_t unclosed = -1;
  while (i < end) {
    const char16_t c = text[i];
    if (ScanChars::IsWhiteSpace(c)) {
      ++i;
      continue;
    }
    if (c != u'/' || i + 1 >= end) break;
    const char16_t next = text[i + 1];
    if (next == u'*') {
      const size_t close = text.find(u"*/", i + 2);
      if (close == std::u16string_view::npos) {
        unclosed = i;
        break;
      }
      i = static_cast<int32_t>(close) + 2;
      continue;
    }
    if (next == u'/' && !AfterUrlScheme(Text, i)) {
      // CR, LF and CR LF all end the comment; a CR LF at its LF, as before.
      size_t line_end = text.find_first_of(u"\r\n", i + 2);
      if (line_end != std::u16string_view::npos && text[line_end] == u'\r' &&
          line_end + 1 < text.size() && text[line_end + 1] == u'\n') {
        ++line_end;
      }
      i = line_end == std::u16string_view::npos ? end : static_cast<int32_t>(line_end);
      continue;
    }
    break;
  }
  Position = i;
  return unclosed;
}

// The end of the name after a "$" or "@" at `start` (setting where the name
// starts), or -1 when no name follows.
// In line: every variable and command is read through it.
[[gnu::always_inline]] inline int32_t Lexer::SigilNameEnd(int32_t start,
                                                          int32_t& name_start) const {
  // Locals, so the loops keep them in registers.
  const std::u16string_view text = Text;
  const int32_t stop = End;
  const char16_t sigil = text[start];
  int32_t name = start + 1;
  if (sigil == u'$' && name < stop && text[name] == u'.') ++name;
  name_start = name;
  if (name >= stop || !IsLetterOrUnderscore(text[name])) return -1;
  int32_t end = name + 1;
  while (end < stop && ScanChars::IsIdentifierChar(text[end])) ++end;
  if (sigil == u'@') {
    while (end + 1 < stop && text[end] == u'.' && IsLetterOrUnderscore(text[end + 1])) {
      end += 2;
      while (end < stop && ScanChars::IsIdentifierChar(text[end])) ++end;
    }
  }
  return end;
}

Token Lexer::NextToken() {
  // Most tokens follow a space or two and start with an ASCII unit that alone decides the
  // reading: those are read here, in locals, so the loops keep them in registers. White space
  // other than a space, "/" (which may start a comment) and the rest are kStarts' Other, read
  // apart with the trivia and the end.
  const char16_t* const text = Text.data();
  const int32_t stop = End;
  int32_t start = Position;
  while (start < stop && text[start] == u' ') ++start;
  Position = start;
  if (start >= stop) return ReadAfterSpaces();
  const char16_t c = text[start];
  if (c >= 128) return ReadAfterSpaces();
  switch (kStarts.Of[c]) {
    case Starts::Operator: {
      const int32_t length = Tables().by_first[c].Match(Text, start, stop);
      return length > 0 ? Make(TokenKind::Punctuation, start, start + length) : ReadError(start);
    }
    case Starts::Sigil: {
      // Variables and commands are the commonest tokens after punctuation; a sigil
      // without a name is an operator's first unit or an error.
      int32_t name_start = start + 1;
      const int32_t end = SigilNameEnd(start, name_start);
      if (end < 0) return ReadOperatorOrError(start);
      return Make(c == u'$' ? TokenKind::Variable : TokenKind::Command, start, end,
                  std::u16string_view(text + name_start, end - name_start));
    }
    case Starts::Letter: {
      // Most words are names, read here without ReadWord's call.
      int32_t word_end = start + 1;
      while (word_end < stop && ScanChars::IsIdentifierChar(text[word_end])) ++word_end;
      if (!MayStartLiteral(Text, start, word_end, stop)) {
        return Make(TokenKind::Identifier, start, word_end);
      }
      return ReadWord(start, false);
    }
    case Starts::Digit: {
      // Most numbers are a run of digits before a unit that no word or literal goes on with,
      // read here without ReadWord's call.
      int32_t end = start + 1;
      while (end < stop && text[end] >= u'0' && text[end] <= u'9') ++end;
      if ((end >= stop || (text[end] < 128 && !ScanChars::IsIdentifierChar(text[end]))) &&
          !MayStartLiteral(Text, start, end, stop)) {
        return Make(TokenKind::Number, start, end);
      }
      return ReadWord(start, true);
    }
    case Starts::Quote:
      return ReadString(start);
    case Starts::Other:
      break;
  }
  return ReadAfterSpaces();
}

// NextToken's reading of what its one look does not decide: trivia, the end, the literals
// whose start depends on the token before, text blocks, and units past ASCII.
Token Lexer::ReadAfterSpaces() {
  const int32_t unclosed_comment =
      Position < End && (Text[Position] == u'/' || ScanChars::IsWhiteSpace(Text[Position]))
          ? SkipTrivia()
          : -1;
  if (unclosed_comment >= 0) {
    Token token = Make(TokenKind::EndOfInput, unclosed_comment, End, TokenText());
    token.SetAdvice(TokenText(u"This comment is missing its closing */."));
    return token;
  }
  if (Position >= End) return Make(TokenKind::EndOfInput, End, End, TokenText());

  const int32_t start = Position;
  const char16_t c = Text[start];
  // After trivia, a unit that NextToken's look decides.
  if (c < 128 && kStarts.Of[c] != Starts::Other) return NextToken();

  if ((c == u'.' || c == u'~') && ValueCanStart()) {
    const int32_t end = FilePathEnd(Text, start, End);
    if (end > 0) return Make(TokenKind::FilePath, start, end);
  }
  if (c == u'/' && ValueCanStart()) {
    const int32_t path_end = SlashPathLiteralEndHere(start);
    if (path_end < 0) {
      const int32_t regex_end = RegexEndHere(start);
      if (regex_end > 0) return Make(TokenKind::Regex, start, regex_end);
    } else if (path_end > 0) {
      return Make(TokenKind::SlashPath, start, path_end);
    }
  }
  // Letters and digits past ASCII.
  if (ScanChars::IsLetter(c)) return ReadWord(start, false);
  if (ScanChars::IsDigit(c)) return ReadWord(start, true);

  if (c == u'`' && StringBlock::StartsAt(Text, start)) {
    if (auto block = ReadTextBlock(start)) return std::move(*block);
  }
  if (c == u'~' && start + 1 < End && IsLetterOrUnderscore(Text[start + 1])) {
    int32_t end = start + 1;
    while (end < End && ScanChars::IsIdentifierChar(Text[end])) ++end;
    Token token = Make(TokenKind::Error, start, end);
    std::u16string advice = u"'~' is no longer used for arrays. Write $";
    advice += Text.substr(start + 1, end - start - 1);
    advice += u".";
    token.SetAdvice(TokenText(std::move(advice)));
    return token;
  }
  if (c == u'_') {
    int32_t end = start + 1;
    while (end < End && ScanChars::IsIdentifierChar(Text[end])) ++end;
    return Make(TokenKind::Identifier, start, end);
  }
  return ReadOperatorOrError(start);
}

// A name, number or the literal a word starts (uuid, url, e-mail address,
// duration), from a letter or a digit at `start`.
Token Lexer::ReadWord(int32_t start, bool digit) {
  // Locals: the loop's call for a non-ASCII character would make it read the members anew.
  const std::u16string_view text = Text;
  const int32_t stop = End;
  int32_t word_end = start;
  while (word_end < stop && ScanChars::IsIdentifierChar(text[word_end])) ++word_end;
  // A member name after ".", "?." or "->" is never a literal.
  if (MayStartLiteral(text, start, word_end, stop) &&
      !(Before().Kind == TokenKind::Punctuation &&
        (Before().Text == u"."sv || Before().Text == u"?."sv || Before().Text == u"->"sv))) {
    // UuidEnd's own first test, here to spare the call for every word.
    int32_t end = start + 36 <= stop && text[start + 8] == u'-' ? UuidEnd(start) : -1;
    if (end > 0) return Make(TokenKind::Uuid, start, end);
    const char16_t after = word_end < stop ? text[word_end] : u' ';
    if (after == u':') {
      end = UrlEnd(Text, start, stop);
      if (end > 0) return Make(TokenKind::Url, start, end);
    }
    if (LocalPartGoesOn(after)) {
      end = EmailEnd(start);
      if (end > 0) return Make(TokenKind::Email, start, end);
    }
  }
  if (!digit) return Make(TokenKind::Identifier, start, word_end);
  int32_t end = start;
  while (end < stop && ScanChars::IsDigit(text[end])) ++end;
  if (end + 1 < stop && text[end] == u'.' && ScanChars::IsDigit(text[end + 1])) {
    end += 2;
    while (end < stop && ScanChars::IsDigit(text[end])) ++end;
  }
  // A duration's first group is this number followed by its unit, so a
  // number not followed by a lower-case letter is no duration.
  if (end < stop && text[end] >= u'a' && text[end] <= u'z') {
    const int32_t duration_end = TryDuration(start);
    if (duration_end > 0) return Make(TokenKind::Duration, start, duration_end);
  }
  return Make(TokenKind::Number, start, end);
}

Token Lexer::ReadString(int32_t start) {
  const char16_t quote = Text[start];
  // Up to the first backslash no escape can stand, so the closing quote is
  // the first quote; past one (inside double quotes), Quotes decides.
  const bool escapes = quote == u'"';
  bool backslash = false;
  int32_t stop = start + 1;
  for (; stop < End && Text[stop] != quote; ++stop) {
    if (Text[stop] == u'\\') {
      backslash = true;
      if (escapes) break;
    }
  }
  int32_t close = stop < End && Text[stop] == quote ? stop : -1;
  if (stop < End && close < 0) close = Quotes::Close(Text, start, End);
  const int32_t body_end = close < 0 ? End : close;
  // Most strings hold no backslash and decode to themselves: view the source.
  TokenText text = !backslash ? TokenText(Text.substr(start + 1, body_end - start - 1))
                              : TokenText(Quotes::Decode(Text, start + 1, body_end, quote));
  if (close >= 0) return Make(TokenKind::String, start, close + 1, std::move(text));
  Token token = Make(TokenKind::String, start, End, std::move(text));
  token.SetAdvice(TokenText(quote == u'"' ? u"This string is missing its closing \"."
                                          : u"This string is missing its closing '."));
  return token;
}

std::optional<Token> Lexer::ReadTextBlock(int32_t start) {
  auto block = StringBlock::Read(Text, start, End);
  if (!block) return std::nullopt;
  Token token = Make(TokenKind::String, start, block->End, TokenText(std::move(block->Text)));
  // The tag is the trimmed rest of the fence's line, so it can view the source.
  const std::u16string_view written =
      Text.substr(std::clamp(block->TagSpan.Start, 0, End), std::max(block->TagSpan.Length, 0));
  token.SetBlockTag(block->Tag.empty()      ? TokenText(u"")
                    : written == block->Tag ? TokenText(written)
                                            : TokenText(std::move(block->Tag)));
  if (block->Problem) {
    token.SetAdvice(TokenText(std::move(*block->Problem)), block->ProblemSpan);
  }
  return token;
}

Token Lexer::ReadOperatorOrError(int32_t start) {
  const char16_t c = Text[start];
  if (c < 128) {
    const int32_t length = Tables().by_first[c].Match(Text, start, End);
    if (length > 0) return Make(TokenKind::Punctuation, start, start + length);
  }
  return ReadError(start);
}

// Apart from ReadOperatorOrError, so that the message building does not
// weigh on every operator's call.
Token Lexer::ReadError(int32_t start) {
  const char16_t c = Text[start];
  int32_t end = start + 1;
  if (c >= 0xD800 && c <= 0xDBFF && end < End && Text[end] >= 0xDC00 && Text[end] <= 0xDFFF) ++end;
  Token token = Make(TokenKind::Error, start, end);
  if (c == u'~') {
    token.SetAdvice(
        TokenText(u"'~' on its own isn't an operator. Did you mean ~/ (whole-number division)?"));
  } else if (c == u'^') {
    token.SetAdvice(TokenText(
        u"'^' isn't power in Wendril. Use **, as in 2 ** 10 (1024). For the bits only one side "
        u"has, use $a->bits(xor: $b)."));
  } else {
    std::u16string advice = u"Unexpected character '";
    advice += Text.substr(start, end - start);
    advice += u"'.";
    token.SetAdvice(TokenText(std::move(advice)));
  }
  return token;
}

std::vector<Token> Lexer::Tokenize(std::u16string_view text, int32_t start, int32_t end) {
  std::vector<Token> tokens;
  Lexer lexer(text, start, end);
  // Script text averages a token every four to six characters; callers
  // mostly tokenize one line, so the cap only matters for whole files.
  tokens.reserve(std::min<size_t>(static_cast<size_t>(lexer.End - lexer.Position) / 4 + 1, 1024));
  for (;;) {
    Token token = lexer.NextToken();
    if (token.Kind == TokenKind::EndOfInput) break;
    lexer.Previous = token;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace Wendril::Syntax
