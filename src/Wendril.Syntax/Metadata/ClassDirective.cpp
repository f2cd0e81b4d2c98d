/*
 * Splits the argument of a class directive into entries at its top-level commas, then each entry
 * into a key and a value at its first free colon. The lexer finds these marks, so a comma or colon
 * inside a string or bracket doesn't split. A faulty entry adds a problem and reading goes on with
 * the next; only blank text or an unclosed brace stops it.
 */
#include "Wendril.Syntax/Metadata/ClassDirective.h"

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

constexpr std::u16string_view kEntry =
    u"Each entry is a class and a condition, such as done: $todo.done.";

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

struct RawEntry {
  int32_t Start;
  int32_t End;
  // The separating ":" or -1.
  int32_t Separator;
};

// Entries between depth-0 commas; a "?" at depth 0 takes the next ":" as
// its own, so a conditional stays one condition.
std::vector<RawEntry> Entries(std::u16string_view text, int32_t start, int32_t end) {
  std::vector<RawEntry> out;
  RawEntry current{start, end, -1};
  int depth = 0;
  int open_conditionals = 0;
  Lexer lexer(text, start, end);
  while (true) {
    Token token = lexer.NextToken();
    if (token.Kind == TokenKind::EndOfInput) break;
    lexer.Previous = token;
    // Only punctuation can split, so a mark inside any other kind of token is passed over.
    if (token.Kind != TokenKind::Punctuation) continue;
    if (token.Is(u"(") || token.Is(u"[") || token.Is(u"{")) {
      ++depth;
    } else if (token.Is(u")") || token.Is(u"]") || token.Is(u"}")) {
      --depth;
    } else if (depth == 0 && token.Is(u"?")) {
      ++open_conditionals;
    } else if (depth == 0 && token.Is(u":")) {
      // In `done: $a ? 1 : 2` the first colon becomes the separator and the second only closes the
      // "?".
      if (open_conditionals > 0) {
        --open_conditionals;
      } else if (current.Separator < 0) {
        current.Separator = token.Span.Start;
      }
    } else if (depth == 0 && token.Is(u",")) {
      // For `a: $x, b: $y` the comma at 5 ends the first entry, and the next starts at 6 with no
      // separator and no open conditional.
      current.End = token.Span.Start;
      out.push_back(current);
      current = {token.Span.End(), end, -1};
      open_conditionals = 0;
    }
  }
  // The last entry has no comma after it. It is added even when blank, as after a trailing comma,
  // and Read skips it.
  current.End = end;
  out.push_back(current);
  return out;
}

TextSpan SpanOf(ElementDirectives::Range range) {
  return TextSpan::FromBounds(range.first, range.second);
}

}  // namespace

bool ClassDirective::IsClassName(std::u16string_view name) {
  if (name.empty() || CharClass::IsDigit(name.front())) return false;
  for (char16_t c : name) {
    if (!CharClass::IsLetter(c) && !CharClass::IsDigit(c) && c != u'_' && c != u'-') return false;
  }
  return true;
}

ClassDirective::Reading ClassDirective::Read(std::u16string_view text) {
  Reading r;
  const auto length = static_cast<int32_t>(text.size());
  const auto [start, end] = ElementDirectives::Trim(text, {0, length});
  if (start >= end) {
    r.Problems.push_back({u"@class needs classes and conditions, such as @class(done: $todo.done).",
                          TextSpan(0, length)});
    return r;
  }
  int32_t from = start;
  int32_t to = end;
  if (text[start] == u'{') {
    if (text[end - 1] != u'}' || end - start < 2) {
      r.Problems.push_back({u"This { is never closed.", TextSpan::FromBounds(start, end)});
      return r;
    }
    // The braces are cut off before splitting; left in, they would put every comma and colon at
    // depth 1.
    r.ConditionFirst = true;
    ++from;
    --to;
  }
  for (const RawEntry& raw : Entries(text, from, to)) {
    const auto entry = ElementDirectives::Trim(text, {raw.Start, raw.End});
    if (entry.first >= entry.second) continue;
    if (raw.Separator < 0) {
      r.Problems.push_back({std::u16string(kEntry), SpanOf(entry)});
      continue;
    }
    const auto key = ElementDirectives::Trim(text, {entry.first, raw.Separator});
    // The value starts one past the colon. `done:` and `: $x` each leave a side blank and are
    // reported over the whole entry.
    const auto value = ElementDirectives::Trim(text, {raw.Separator + 1, entry.second});
    if (key.first >= key.second || value.first >= value.second) {
      r.Problems.push_back({std::u16string(kEntry), SpanOf(entry)});
      continue;
    }
    if (r.ConditionFirst) {
      // Here the key is the condition, so it goes first; the class-first form below swaps the two.
      // The class side is an expression and gets no name check.
      r.Entries.push_back({SpanOf(key), SpanOf(value), std::nullopt});
      continue;
    }
    std::u16string_view name = text.substr(key.first, key.second - key.first);
    // The size test keeps a lone quote from matching itself as a pair. Only the name loses its
    // quotes; the span keeps them.
    if (name.size() > 1 && IsQuote(name.front()) && name.back() == name.front()) {
      name = name.substr(1, name.size() - 2);
    }
    if (IsClassName(name)) {
      r.Entries.push_back({SpanOf(value), SpanOf(key), std::u16string(name)});
    } else {
      r.Problems.push_back({u"'" + std::u16string(name) +
                                u"' isn't a class name. Quote a name with other characters "
                                u"('is-open': $open), or put conditions first: @class({ $open: "
                                u"'open' }).",
                            SpanOf(key)});
    }
  }
  return r;
}

}  // namespace Wendril::Syntax
