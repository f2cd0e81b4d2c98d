#include "Wendril.Syntax/Grammar/Lexer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Text/CharClass.h"
#if __has_include("Wendril.Syntax/Text/Quotes.h")
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/StringBlock.h"
#else
#define WENDRIL_TEMP_NO_QUOTES 1
#endif

namespace Wendril::Syntax {

namespace {

struct LexerTables {
  WordSet reserved{u"and", u"or",   u"not",  u"eq",    u"ne",   u"lt", u"le",    u"gt",   u"ge",
                   u"in",  u"step", u"true", u"false", u"null", u"fn", u"match", u"catch"};
  WordSet url_schemes{u"https", u"http", u"wss", u"ws", u"ftp"};
  WordSet duration_units{u"y", u"mo", u"w", u"d", u"h", u"min", u"m", u"s", u"ms"};
  // The operator spellings by their first (ASCII) character, longest first,
  // so step 13 of a scan tries only the few that can match.
  std::array<std::vector<std::u16string_view>, 128> by_first;

  LexerTables() {
    for (auto spelling : OperatorTable::Symbols()) {
      if (!spelling.empty() && spelling[0] < 128) by_first[spelling[0]].push_back(spelling);
    }
  }
};

const LexerTables& Tables() {
  static const LexerTables tables;
  return tables;
}

#ifdef WENDRIL_TEMP_NO_QUOTES
struct Quotes {
  static int32_t Close(std::u16string_view t, int32_t open, int32_t end) {
    char16_t q = t[open];
    for (int32_t i = open + 1; i < end; ++i) {
      if (q == u'"' && t[i] == u'\\' && i + 1 < end && (t[i + 1] == u'"' || t[i + 1] == u'\\')) {
        ++i;
        continue;
      }
      if (t[i] == q) return i;
    }
    return -1;
  }
  static std::u16string Decode(std::u16string_view t, int32_t s, int32_t e, char16_t q) {
    std::u16string out;
    for (int32_t i = s; i < e; ++i) {
      if (q == u'"' && t[i] == u'\\' && i + 1 < e && (t[i + 1] == u'"' || t[i + 1] == u'\\')) ++i;
      out += t[i];
    }
    return out;
  }
};
struct StringBlockTemp {
  int32_t End;
  std::u16string Text, Tag;
  TextSpan TagSpan, ProblemSpan;
  std::optional<std::u16string> Problem;
};
struct StringBlock {
  static std::optional<StringBlockTemp> Read(std::u16string_view, int32_t, int32_t) { return {}; }
};
#endif

bool IsLetterOrUnderscore(char16_t c) { return CharClass::IsIdentifierStart(c); }

}  // namespace

Lexer::Lexer(std::u16string_view text, int32_t start, int32_t end) : Text(text) {
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  End = end < 0 || end > length ? length : end;
  Position = std::clamp(start, 0, End);
}

bool Lexer::IsIdentifierChar(char16_t c) { return CharClass::IsIdentifierChar(c); }

const WordSet& Lexer::ReservedWords() { return Tables().reserved; }
const WordSet& Lexer::OperatorSpellings() { return OperatorTable::Symbols(); }
const WordSet& Lexer::UrlSchemes() { return Tables().url_schemes; }
const WordSet& Lexer::DurationUnits() { return Tables().duration_units; }

Token Lexer::Make(TokenKind kind, int32_t start, int32_t end) {
  return Make(kind, start, end, Text.substr(start, end - start));
}

Token Lexer::Make(TokenKind kind, int32_t start, int32_t end, TokenText text) {
  Token token;
  token.Kind = kind;
  token.Text = std::move(text);
  token.Span = TextSpan{start, end - start};
  token.AdviceSpan = token.Span;
  Position = end;
  return token;
}

bool Lexer::ValueCanStart() const {
  switch (Previous.Kind) {
    case TokenKind::EndOfInput:
      return true;
    case TokenKind::Identifier:
      return Lexicon::ValueStartWords().Contains(Previous.Text);
    case TokenKind::Punctuation:
      return !Previous.Text.empty() && Lexicon::RegexCanFollow(Previous.Text.back());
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

// Skips white space and comments. Answers false, with `unclosed_comment` set
// to the end-of-input token, when a block comment runs to the end.
bool Lexer::SkipTrivia(Token& unclosed_comment) {
  while (Position < End) {
    const char16_t c = Text[Position];
    if (CharClass::IsWhiteSpace(c)) {
      ++Position;
      continue;
    }
    if (c != u'/' || Position + 1 >= End) return true;
    const char16_t next = Text[Position + 1];
    if (next == u'*') {
      const size_t close = Text.substr(0, End).find(u"*/", Position + 2);
      if (close == std::u16string_view::npos) {
        const int32_t start = Position;
        unclosed_comment = Make(TokenKind::EndOfInput, start, End, TokenText());
        unclosed_comment.Advice = TokenText(u"This comment is missing its closing */.");
        return false;
      }
      Position = static_cast<int32_t>(close) + 2;
      continue;
    }
    if (next == u'/' && !AfterUrlScheme(Text, Position)) {
      const size_t line_end = Text.substr(0, End).find(u'\n', Position + 2);
      Position = line_end == std::u16string_view::npos ? End : static_cast<int32_t>(line_end);
      continue;
    }
    return true;
  }
  return true;
}

Token Lexer::NextToken() {
  Token unclosed;
  if (!SkipTrivia(unclosed)) return unclosed;
  if (Position >= End) {
    Token token;
    token.Span = TextSpan{End, 0};
    token.AdviceSpan = token.Span;
    return token;
  }

  const int32_t start = Position;
  const char16_t c = Text[start];

  if ((c == u'.' || c == u'~') && ValueCanStart()) {
    const int32_t end = FilePathEnd(Text, start, End);
    if (end > 0) return Make(TokenKind::FilePath, start, end);
  }
  if (c == u'/' && ValueCanStart()) {
    const int32_t path_end = SlashPathLiteralEnd(Text, start, End);
    if (path_end < 0) {
      const int32_t regex_end = RegexEnd(Text, start, End);
      if (regex_end > 0) return Make(TokenKind::Regex, start, regex_end);
    } else if (path_end > 0) {
      return Make(TokenKind::SlashPath, start, path_end);
    }
  }

  const bool letter = CharClass::IsLetter(c);
  const bool digit = !letter && CharClass::IsDigit(c);
  if (letter || digit) {
    // A member name after ".", "?." or "->" is never a literal.
    const bool member = Previous.Kind == TokenKind::Punctuation &&
                        (Previous.Text == u"." || Previous.Text == u"?." || Previous.Text == u"->");
    if (!member) {
      int32_t end = UuidEnd(start);
      if (end > 0) return Make(TokenKind::Uuid, start, end);
      end = UrlEnd(Text, start, End);
      if (end > 0) return Make(TokenKind::Url, start, end);
      end = EmailEnd(start);
      if (end > 0) return Make(TokenKind::Email, start, end);
    }
  }
  if (digit) {
    const int32_t duration_end = DurationEnd(Text, start, End);
    if (duration_end > 0) return Make(TokenKind::Duration, start, duration_end);
    int32_t end = start;
    while (end < End && CharClass::IsDigit(Text[end])) ++end;
    if (end + 1 < End && Text[end] == u'.' && CharClass::IsDigit(Text[end + 1])) {
      end += 2;
      while (end < End && CharClass::IsDigit(Text[end])) ++end;
    }
    return Make(TokenKind::Number, start, end);
  }
  if (c == u'"' || c == u'\'') return ReadString(start);

  Token token;
  if (c == u'`' && ReadTextBlock(start, token)) return token;
  if ((c == u'$' || c == u'@') && ReadSigilName(start, token)) return token;
  if (c == u'~' && start + 1 < End && IsLetterOrUnderscore(Text[start + 1])) {
    int32_t end = start + 1;
    while (end < End && CharClass::IsIdentifierChar(Text[end])) ++end;
    token = Make(TokenKind::Error, start, end);
    std::u16string advice = u"'~' is no longer used for arrays. Write $";
    advice += Text.substr(start + 1, end - start - 1);
    advice += u".";
    token.Advice = TokenText(std::move(advice));
    return token;
  }
  if (letter || c == u'_') {
    int32_t end = start + 1;
    while (end < End && CharClass::IsIdentifierChar(Text[end])) ++end;
    return Make(TokenKind::Identifier, start, end);
  }
  return ReadOperatorOrError(start);
}

Token Lexer::ReadString(int32_t start) {
  const char16_t quote = Text[start];
  const int32_t close = Quotes::Close(Text, start, End);
  const int32_t body_end = close < 0 ? End : close;
  const std::u16string_view body = Text.substr(start + 1, body_end - start - 1);
  // Most strings hold no backslash and decode to themselves: view the source.
  TokenText text = body.find(u'\\') == std::u16string_view::npos
                       ? TokenText(body)
                       : TokenText(Quotes::Decode(Text, start + 1, body_end, quote));
  if (close >= 0) return Make(TokenKind::String, start, close + 1, std::move(text));
  Token token = Make(TokenKind::String, start, End, std::move(text));
  token.Advice = TokenText(quote == u'"' ? u"This string is missing its closing \"."
                                         : u"This string is missing its closing '.");
  return token;
}

bool Lexer::ReadTextBlock(int32_t start, Token& token) {
  auto block = StringBlock::Read(Text, start, End);
  if (!block) return false;
  token = Make(TokenKind::String, start, block->End, TokenText(std::move(block->Text)));
  // The tag is the trimmed rest of the fence's line, so it can view the source.
  const std::u16string_view written =
      Text.substr(std::clamp(block->TagSpan.Start, 0, End), std::max(block->TagSpan.Length, 0));
  token.BlockTag = block->Tag.empty()      ? TokenText(u"")
                   : written == block->Tag ? TokenText(written)
                                           : TokenText(std::move(block->Tag));
  if (block->Problem) {
    token.Advice = TokenText(std::move(*block->Problem));
    token.AdviceSpan = block->ProblemSpan;
  }
  return true;
}

bool Lexer::ReadSigilName(int32_t start, Token& token) {
  const char16_t sigil = Text[start];
  int32_t name_start = start + 1;
  if (sigil == u'$' && name_start < End && Text[name_start] == u'.') ++name_start;
  if (name_start >= End || !IsLetterOrUnderscore(Text[name_start])) return false;
  int32_t end = name_start + 1;
  while (end < End && CharClass::IsIdentifierChar(Text[end])) ++end;
  if (sigil == u'@') {
    while (end + 1 < End && Text[end] == u'.' && IsLetterOrUnderscore(Text[end + 1])) {
      end += 2;
      while (end < End && CharClass::IsIdentifierChar(Text[end])) ++end;
    }
  }
  token = Make(sigil == u'$' ? TokenKind::Variable : TokenKind::Command, start, end,
               Text.substr(name_start, end - name_start));
  return true;
}

Token Lexer::ReadOperatorOrError(int32_t start) {
  const char16_t c = Text[start];
  if (c < 128) {
    const std::u16string_view rest = Text.substr(start, End - start);
    for (auto spelling : Tables().by_first[c]) {
      if (rest.starts_with(spelling)) {
        return Make(TokenKind::Punctuation, start, start + static_cast<int32_t>(spelling.size()));
      }
    }
  }
  int32_t end = start + 1;
  if (c >= 0xD800 && c <= 0xDBFF && end < End && Text[end] >= 0xDC00 && Text[end] <= 0xDFFF) ++end;
  Token token = Make(TokenKind::Error, start, end);
  if (c == u'~') {
    token.Advice =
        TokenText(u"'~' on its own isn't an operator. Did you mean ~/ (whole-number division)?");
  } else if (c == u'^') {
    token.Advice = TokenText(
        u"'^' isn't power in Wendril. Use **, as in 2 ** 10 (1024). For the bits only one side "
        u"has, use $a->bits(xor: $b).");
  } else {
    std::u16string advice = u"Unexpected character '";
    advice += Text.substr(start, end - start);
    advice += u"'.";
    token.Advice = TokenText(std::move(advice));
  }
  return token;
}

std::vector<Token> Lexer::Tokenize(std::u16string_view text, int32_t start, int32_t end) {
  std::vector<Token> tokens;
  Lexer lexer(text, start, end);
  for (;;) {
    Token token = lexer.NextToken();
    if (token.Kind == TokenKind::EndOfInput) break;
    lexer.Previous = token;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace Wendril::Syntax
