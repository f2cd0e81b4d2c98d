/*
 * Rewrites expression text from the XML form's spellings to the code form's without reprinting the
 * expression. Normalize first runs a cheap text search, then lets Collect tokenize the text and
 * record edits as offsets into the unchanged source, and finally applies the edits in one pass.
 * Collect calls itself for interpolations inside double-quoted strings, and all levels add to the
 * same list. Because every offset refers to the original text, no edit may be applied before
 * collecting has finished.
 */
#include "Wendril.Syntax/Convert/CodeSpellings.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Grammar/Lexer.h"

namespace Wendril::Syntax {

namespace {

// One edit on the source text. A Length of 0 makes it an insertion, and an empty Text makes it a
// removal.
struct Replacement {
  int32_t Start;
  int32_t Length;
  std::u16string Text;
};

struct OperatorWord {
  std::u16string_view Word;
  std::u16string_view Symbol;
};

// Symbol and MayNeedIt both read this table. A word added here must also go into kKeywords, or
// EndsValue and StartsValue would take it for a value name.
constexpr OperatorWord kOperatorWords[] = {
    {u"lt", u"<"}, {u"le", u"<="}, {u"gt", u">"}, {u"ge", u">="}, {u"eq", u"=="}, {u"ne", u"!="},
};

// The lexer's keywords: a word among them is an operator or a literal, not a
// value name.
constexpr std::u16string_view kKeywords[] = {
    u"and", u"or",   u"not",  u"eq",    u"ne",   u"lt", u"le",    u"gt",    u"ge",
    u"in",  u"step", u"true", u"false", u"null", u"fn", u"match", u"catch",
};

// Interpolations nest at most this deep before strings are left alone; real
// text never comes close, and it bounds the recursion.
constexpr int kMaxDepth = 4;

bool IsKeyword(std::u16string_view word) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

// There is no default case, so a compiler that checks switches over enums can point out a newly
// added TokenKind. Command is not counted here; StartsValue accepts it separately.
bool IsValueToken(TokenKind kind) {
  switch (kind) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::Variable:
    case TokenKind::Regex:
    case TokenKind::Email:
    case TokenKind::Uuid:
    case TokenKind::Url:
    case TokenKind::SlashPath:
    case TokenKind::FilePath:
      return true;
    case TokenKind::EndOfInput:
    case TokenKind::Error:
    case TokenKind::Command:
    case TokenKind::Identifier:
    case TokenKind::Punctuation:
    case TokenKind::Duration:
      return false;
  }
  return false;
}

bool IsLiteralWord(std::u16string_view word) {
  return word == u"true" || word == u"false" || word == u"null";
}

// A comparison word is an operator only with a value on its left. This accepts literals, names
// that are not keywords, true, false and null, and closing brackets.
bool EndsValue(const Token& token) {
  if (IsValueToken(token.Kind)) return true;
  if (token.Kind == TokenKind::Identifier) {
    return !IsKeyword(token.Text) || IsLiteralWord(token.Text);
  }
  return token.Kind == TokenKind::Punctuation &&
         (token.Is(u")") || token.Is(u"]") || token.Is(u"}"));
}

// The counterpart for the right side. It also accepts what can open an operand without being a
// value itself: not, fn, match, an opening bracket or a sign.
bool StartsValue(const Token& token) {
  if (IsValueToken(token.Kind) || token.Kind == TokenKind::Command) return true;
  if (token.Kind == TokenKind::Identifier) {
    const std::u16string_view w = token.Text;
    return !IsKeyword(w) || IsLiteralWord(w) || w == u"not" || w == u"fn" || w == u"match";
  }
  return token.Kind == TokenKind::Punctuation &&
         (token.Is(u"(") || token.Is(u"[") || token.Is(u"{") || token.Is(u"-") || token.Is(u"+"));
}

// A cheap filter that spares most texts the tokenizer. A false hit costs only time, but a miss
// makes Normalize return the text as it is, so a new kind of rewrite in Collect needs a matching
// test here.
bool MayNeedIt(std::u16string_view text) {
  if (text.find(u"fn(") != std::u16string_view::npos) return true;
  if (text.find(u'"') != std::u16string_view::npos &&
      text.find_first_of(u"$@") != std::u16string_view::npos) {
    return true;
  }
  for (const auto& op : kOperatorWords) {
    std::u16string spaced = u" ";
    spaced += op.Word;
    spaced += u' ';
    if (text.find(spaced) != std::u16string_view::npos) return true;
  }
  return false;
}

// True when string token i is the first argument of the sql command. In the tokens sql, (, string
// the string is at 2 and j is 1. With a named argument the string is at 4, the colon at 3, and
// stepping back over the name gives j = 1 again.
bool RawCommandArgument(const std::vector<Token>& tokens, size_t i) {
  // Signed: the walk back may step before the first token.
  long j = static_cast<long>(i) - 1;
  if (j > 1 && tokens[j].Kind == TokenKind::Punctuation && tokens[j].Is(u":")) {
    j = static_cast<long>(i) - 3;
  }
  if (j <= 0) return false;
  return tokens[j].Kind == TokenKind::Punctuation && tokens[j].Is(u"(") &&
         tokens[j - 1].Kind == TokenKind::Command && tokens[j - 1].Text == u"sql";
}

bool HasLineFeed(std::u16string_view text, int32_t from, int32_t to) {
  // Tokens that touch leave an empty range, and the early return keeps a negative length out of
  // substr.
  if (to <= from) return false;
  return text.substr(from, to - from).find(u'\n') != std::u16string_view::npos;
}

// One shared copy of the whole text serves every string's template parse:
// a copy per string would make a long file quadratic.
void Collect(const TemplateParser::SharedText& shared, int32_t start, int32_t end,
             std::vector<Replacement>& list, int depth) {
  const std::u16string_view text = *shared;
  const std::vector<Token> tokens = Lexer::Tokenize(text, start, end);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.Kind == TokenKind::Identifier && i > 0 && i + 1 < tokens.size()) {
      if (auto symbol = CodeSpellings::Symbol(token.Text)) {
        const Token& before = tokens[i - 1];
        const Token& after = tokens[i + 1];
        // Only a line feed before the word blocks the rewrite; one after it does not. The edit
        // covers the word alone, so $a lt $b becomes $a < $b with its spaces kept.
        if (EndsValue(before) && StartsValue(after) &&
            !HasLineFeed(text, before.Span.Start + before.Span.Length, token.Span.Start)) {
          list.push_back({token.Span.Start, token.Span.Length, std::u16string(*symbol)});
          continue;
        }
      }
    }
    if (token.Kind == TokenKind::Identifier && token.Text == u"fn" && i + 1 < tokens.size() &&
        tokens[i + 1].Kind == TokenKind::Punctuation && tokens[i + 1].Is(u"(")) {
      // Removals wait here until the closing parenthesis and the arrow are seen. For fn($a, $b) =>
      // $a + $b the marks at offsets 3 and 7 go, giving fn(a, b) => $a + $b. A parameter list of
      // another shape changes nothing.
      std::vector<Replacement> dropped;
      size_t k = i + 2;
      while (k < tokens.size() &&
             (tokens[k].Kind == TokenKind::Variable || tokens[k].Kind == TokenKind::Identifier)) {
        if (tokens[k].Kind == TokenKind::Variable) {
          dropped.push_back({tokens[k].Span.Start, 1, u""});
        }
        ++k;
        if (k < tokens.size() && tokens[k].Kind == TokenKind::Punctuation && tokens[k].Is(u",")) {
          ++k;
        }
      }
      if (k + 1 < tokens.size() && tokens[k].Kind == TokenKind::Punctuation && tokens[k].Is(u")") &&
          tokens[k + 1].Kind == TokenKind::Punctuation && tokens[k + 1].Is(u"=>")) {
        list.insert(list.end(), dropped.begin(), dropped.end());
      }
      // The loop goes on with the very next token, so the lambda's body is still searched for
      // comparison words and strings.
      continue;
    }
    if (token.Kind == TokenKind::String && depth < kMaxDepth && token.Span.Length >= 2) {
      const int32_t s = token.Span.Start;
      const int32_t e = s + token.Span.Length;
      // Single-quoted strings hold no interpolation here and are left as they are.
      if (text[s] != u'"' || text[e - 1] != u'"') continue;
      const auto parsed = TemplateParser::ParseQuoted(shared, s + 1, e - 1);
      if (!parsed) continue;
      for (const TemplateSegment& segment : parsed->Segments) {
        if (segment.Kind == TemplateSegmentKind::Interpolation) {
          // Segment spans are offsets into the whole text, so the nested call can add its edits to
          // the same list without shifting them.
          Collect(shared, segment.Span.Start, segment.Span.Start + segment.Span.Length, list,
                  depth + 1);
        } else if (segment.Kind == TemplateSegmentKind::BareReference &&
                   segment.Expression.Errors.empty() && !RawCommandArgument(tokens, i)) {
          // Two insertions wrap the reference and leave it untouched: "Hi $name" gets them at
          // offsets 4 and 9 and becomes "Hi { $name }". Inside the first argument of sql the
          // reference stays bare.
          list.push_back({segment.Span.Start, 0, u"{ "});
          list.push_back({segment.Span.Start + segment.Span.Length, 0, u" }"});
        }
      }
    }
  }
}

}  // namespace

// The lookup is case-sensitive. The returned view points at a literal in the static table, so it
// stays valid after the call.
std::optional<std::u16string_view> CodeSpellings::Symbol(std::u16string_view word) {
  for (const auto& op : kOperatorWords) {
    if (op.Word == word) return op.Symbol;
  }
  return std::nullopt;
}

std::optional<std::u16string> CodeSpellings::Normalize(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  if (text->empty() || !MayNeedIt(*text)) return std::u16string(*text);
  const auto shared = std::make_shared<const std::u16string>(*text);
  const std::u16string_view source = *shared;
  std::vector<Replacement> list;
  Collect(shared, 0, static_cast<int32_t>(source.size()), list, 0);
  if (list.empty()) return std::u16string(source);
  // The result is built in one pass, front to back; replacing in place would
  // move the rest of the text once per replacement. Of two at one offset the
  // later collected goes first, as when each was inserted in collected order.
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&list](size_t a, size_t b) {
    return list[a].Start != list[b].Start ? list[a].Start < list[b].Start : a > b;
  });
  std::u16string out;
  // No replacement text is longer than two characters, so this reservation is always large enough.
  out.reserve(source.size() + list.size() * 2);
  size_t copied = 0;
  for (size_t index : order) {
    const Replacement& r = list[index];
    const auto start = static_cast<size_t>(r.Start);
    // copied marks how much of the source has been dealt with. For $a lt $b the first three
    // characters are copied, < is added, copied moves to 5, and the rest follows after the loop.
    if (start > copied) out.append(source.substr(copied, start - copied));
    out += r.Text;
    // The maximum keeps the mark from moving backwards when an edit starts inside a range that was
    // already replaced.
    copied = std::max(copied, start + static_cast<size_t>(r.Length));
  }
  if (copied < source.size()) out.append(source.substr(copied));
  return out;
}

}  // namespace Wendril::Syntax
