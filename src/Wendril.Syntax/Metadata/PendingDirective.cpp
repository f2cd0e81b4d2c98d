/*
 * Reads the argument text of @pending and decides whether an event handler calls a given method.
 * Read cuts the text at its outer commas, trims the parts, and sorts them into the class part and
 * the value of for:, recording spans into the text and not copies. Mistakes are gathered as
 * problems with their positions, so one reading can report several. HandlerCalls works apart from
 * this, by matching a few fixed shapes of handler text.
 */
#include "Wendril.Syntax/Metadata/PendingDirective.h"

#include <string>

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

using Range = ElementDirectives::Range;

constexpr std::u16string_view kPutFirst = u"@pending('crumple', for: 'delete')";

// Parts between depth-0 commas, by the expression lexer's tokens.
std::vector<Range> Parts(std::u16string_view text) {
  std::vector<Range> out;
  const auto end = static_cast<int32_t>(text.size());
  int32_t start = 0;
  int depth = 0;
  Lexer lexer(text);
  while (true) {
    Token token = lexer.NextToken();
    if (token.Kind == TokenKind::EndOfInput) break;
    // Handed back so that the lexer knows which token came before the next one.
    lexer.Previous = token;
    if (token.Kind != TokenKind::Punctuation) continue;
    if (token.Is(u"(") || token.Is(u"[") || token.Is(u"{")) {
      // Commas inside brackets do not split: "['busy', 'dim'], for: 'save'" gives the ranges 0 to
      // 15 and 16 to 28, the second still with its leading space.
      ++depth;
    } else if (token.Is(u")") || token.Is(u"]") || token.Is(u"}")) {
      --depth;
    } else if (depth == 0 && token.Is(u",")) {
      out.emplace_back(start, token.Span.Start);
      start = token.Span.End();
    }
  }
  // The last part has no comma after it and is added here. Empty text therefore yields one empty
  // range, which Read discards.
  out.emplace_back(start, end);
  return out;
}

bool IsWordStart(char16_t c) { return CharClass::IsAsciiLetter(c) || c == u'_'; }
bool IsWordChar(char16_t c) { return IsWordStart(c) || CharClass::IsAsciiDigit(c); }

// A part that opens with `word:` (not `word::`): its name and where its value
// starts.
bool Named(std::u16string_view text, Range part, std::u16string_view& name, int32_t& value) {
  int32_t i = part.first;
  if (i >= part.second || !IsWordStart(text[i])) return false;
  while (i < part.second && IsWordChar(text[i])) ++i;
  const int32_t name_end = i;
  while (i < part.second && CharClass::IsWhiteSpace(text[i])) ++i;
  if (i >= part.second || text[i] != u':') return false;
  // A double colon belongs to an expression such as Name::member, so the part counts as unnamed.
  if (i + 1 < part.second && text[i + 1] == u':') return false;
  // The two results are set on success alone; after a false return they hold what the caller put
  // there.
  name = text.substr(part.first, name_end - part.first);
  value = i + 1;
  return true;
}

size_t SkipSpace(std::u16string_view text, size_t i) {
  while (i < text.size() && CharClass::IsWhiteSpace(text[i])) ++i;
  return i;
}

// `text` at `i` reads "$" followed by the method's name.
bool DollarMethod(std::u16string_view text, size_t i, std::u16string_view method) {
  return i < text.size() && text[i] == u'$' && text.substr(i + 1).starts_with(method);
}

}  // namespace

PendingDirective::Reading PendingDirective::Read(std::u16string_view text) {
  Reading r;
  const TextSpan whole(0, static_cast<int32_t>(text.size()));
  std::vector<Range> parts;
  for (Range part : Parts(text)) {
    part = ElementDirectives::Trim(text, part);
    // Empty parts are dropped, so a trailing comma causes no problem of its own.
    if (part.first < part.second) parts.push_back(part);
  }
  if (parts.empty()) {
    r.Problems.push_back(
        {u"@pending needs a class, such as @pending('saving') or "
         u"@pending('crumple', for: 'delete').",
         whole});
    return r;
  }
  // Tracks whether a part without a name has been met, even one that was refused, so r.Classes
  // cannot answer the same question.
  bool unnamed_seen = false;
  for (Range part : parts) {
    const TextSpan span = TextSpan::FromBounds(part.first, part.second);
    std::u16string_view name;
    int32_t value_start = 0;
    if (Named(text, part, name, value_start)) {
      const Range value = ElementDirectives::Trim(text, {value_start, part.second});
      if (name != u"for") {
        r.Problems.push_back({u"@pending has no " + std::u16string(name) +
                                  u": option. Name the method whose action counts with for: "
                                  u"'delete'.",
                              span});
      } else if (r.For) {
        // The first for: stays in force; a repeated one is reported and its value is not used.
        r.Problems.push_back(
            {u"Give for: once, with a list for several methods: for: ['save', "
             u"'delete'].",
             span});
      } else if (value.first >= value.second) {
        r.Problems.push_back({u"for: needs a method name, such as for: 'delete'.", span});
      } else {
        r.For = TextSpan::FromBounds(value.first, value.second);
      }
      continue;
    }
    if (unnamed_seen) {
      r.Problems.push_back(
          {u"@pending takes one class or a list of classes, then for: with the "
           u"method: @pending(['busy', 'dim'], for: 'save').",
           span});
    } else if (r.For) {
      // The class came after for:, so it is reported and r.Classes stays unset.
      r.Problems.push_back({u"Put the class first: " + std::u16string(kPutFirst) + u".", span});
    } else {
      r.Classes = span;
    }
    unnamed_seen = true;
  }
  // Reached by text such as "for: 'save'" alone. If something else was already reported, the
  // missing class is not added on top of it.
  if (!r.Classes && r.Problems.empty()) {
    r.Problems.push_back(
        {u"@pending needs a class before for:, such as " + std::u16string(kPutFirst) + u".",
         whole});
  }
  return r;
}

bool PendingDirective::HandlerCalls(std::u16string_view handler, std::u16string_view method) {
  // An empty method would match at any position, because each text starts with the empty string.
  if (handler.empty() || method.empty()) return false;
  // Just "$method".
  size_t i = SkipSpace(handler, 0);
  // The name must be followed by nothing but white space, so "$saved" does not pass for the method
  // "save".
  if (DollarMethod(handler, i, method) &&
      SkipSpace(handler, i + 1 + method.size()) == handler.size()) {
    return true;
  }
  // "call: $method" between commas or the ends.
  for (size_t start = 0; start <= handler.size();) {
    size_t j = SkipSpace(handler, start);
    if (handler.substr(j).starts_with(u"call")) {
      j = SkipSpace(handler, j + 4);
      if (j < handler.size() && handler[j] == u':') {
        j = SkipSpace(handler, j + 1);
        if (DollarMethod(handler, j, method)) {
          j = SkipSpace(handler, j + 1 + method.size());
          // A comma or the end has to follow here, so "call: $save, other" matches and "call:
          // $saved" does not.
          if (j == handler.size() || handler[j] == u',') return true;
        }
      }
    }
    const size_t comma = handler.find(u',', start);
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  // "$this->method(".
  for (size_t at = handler.find(u"$this"); at != std::u16string_view::npos;
       at = handler.find(u"$this", at + 1)) {
    // Steps over the five characters of "$this"; white space may stand on either side of the
    // arrow.
    size_t j = SkipSpace(handler, at + 5);
    if (!handler.substr(j).starts_with(u"->")) continue;
    j = SkipSpace(handler, j + 2);
    if (!handler.substr(j).starts_with(method)) continue;
    j = SkipSpace(handler, j + method.size());
    // The bracket proves that the name ends here and is called: "$this->saved()" fails for "save"
    // because "d" follows. The search then goes on to the next "$this".
    if (j < handler.size() && handler[j] == u'(') return true;
  }
  return false;
}

}  // namespace Wendril::Syntax
