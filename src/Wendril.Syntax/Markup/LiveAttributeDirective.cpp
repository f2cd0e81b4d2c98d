#include "Wendril.Syntax/Markup/LiveAttributeDirective.h"

#include <algorithm>

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

bool IsWs(char16_t c) { return CharClass::IsWhiteSpace(c); }

bool IsNameChar(char16_t c) {
  return CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'_' || c == u'-';
}

std::u16string Shown(const std::u16string& name) {
  return name == u"class-if" ? std::u16string(u"class") : name;
}

TextSpan Between(size_t start, size_t end) {
  return TextSpan{static_cast<int32_t>(start), static_cast<int32_t>(end - start)};
}

// Code arguments: the expression lexer's tokens from `start` with a bracket
// depth of 1, up to the ")" that closes the directive. Quoted texts are single
// tokens, so their brackets do not count.
void ReadCode(std::u16string_view text, size_t start, size_t first, bool code_or_words,
              LiveAttributeDirective::Reading& r) {
  size_t limit = text.size();
  bool limit_set = false;
  int depth = 1;
  Lexer lexer(text, static_cast<int32_t>(start));
  while (true) {
    Token token = lexer.NextToken();
    if (token.Kind == TokenKind::EndOfInput) break;
    lexer.Previous = token;
    if (token.Kind != TokenKind::Punctuation) continue;
    auto at = static_cast<size_t>(token.Span.Start);
    if (token.Is(u"<") && at + 1 < text.size() && text[at + 1] == u'/') {
      limit = std::min(limit, at);
      break;
    }
    if (token.Is(u">")) {
      if (!limit_set) {
        limit = at;
        limit_set = true;
      }
    } else if (token.Is(u"(")) {
      ++depth;
    } else if (token.Is(u")") && --depth == 0) {
      r.End = static_cast<int32_t>(at + 1);
      if (at == first && code_or_words) return;
      r.HasValue = true;
      r.ValueSpan = Between(start, at);
      if (at == first) r.Problem = LiveAttributeDirective::EmptyMessage(r.Name);
      return;
    }
  }
  r.Problem = u"@" + Shown(r.Name) + u" is missing its closing ')'.";
  r.End = static_cast<int32_t>(limit);
  r.HasValue = true;
  r.ValueSpan = Between(start, limit);
}

void ReadText(std::u16string_view text, size_t first, LiveDirectiveArgument form,
              LiveAttributeDirective::Reading& r) {
  const std::u16string shown = Shown(r.Name);
  char16_t c = first < text.size() ? text[first] : 0;
  if (c == u'"' || c == u'\'') {
    size_t value_start = first + 1;
    size_t close = text.find(c, value_start);
    if (close != std::u16string_view::npos) {
      size_t after = close + 1;
      while (after < text.size() && IsWs(text[after])) ++after;
      if (after < text.size() && text[after] == u')') {
        r.End = static_cast<int32_t>(after + 1);
        r.Quote = c;
        r.HasValue = true;
        r.ValueSpan = Between(value_start, close);
        if (form == LiveDirectiveArgument::NoArgument) {
          r.Problem = u"@" + shown + u" takes no arguments.";
        } else if (r.Name == u"live-action") {
          bool blank = true;
          for (size_t k = value_start; k < close; ++k) blank = blank && IsWs(text[k]);
          if (blank) r.Problem = u"@live-action needs a nonempty action name.";
        }
        return;
      }
    }
    size_t stop_at = close == std::u16string_view::npos ? text.size() : close;
    size_t k = value_start;
    while (k < stop_at) {
      char16_t d = text[k];
      if (d == u'\n' || d == u'\r' || d == u'<' || d == u'>') break;
      ++k;
    }
    r.Quote = c;
    r.HasValue = true;
    r.ValueSpan = Between(value_start, k);
    if (close != std::u16string_view::npos && k == close) {
      r.Problem = u"@" + shown + u" is missing its closing ')'.";
      r.End = static_cast<int32_t>(close + 1);
    } else {
      r.Problem = u"@" + shown + u" is missing its closing " + std::u16string(1, c) + u".";
      r.End = static_cast<int32_t>(k);
    }
    return;
  }
  if (c == u')') {
    r.End = static_cast<int32_t>(first + 1);
    if (form == LiveDirectiveArgument::QuotedText) {
      r.Problem = u"@" + shown + u" needs a quoted value.";
      r.HasValue = true;
      r.ValueSpan = TextSpan{static_cast<int32_t>(first), 0};
    }
    return;
  }
  size_t k = first;
  while (k < text.size()) {
    char16_t d = text[k];
    if (IsWs(d) || d == u')' || d == u'<' || d == u'>') break;
    ++k;
  }
  r.End = static_cast<int32_t>(k < text.size() && text[k] == u')' ? k + 1 : k);
  if (form == LiveDirectiveArgument::NoArgument) {
    r.Problem = u"@" + shown + u" takes no arguments.";
  } else if (r.Name == u"live-action") {
    r.Problem = u"Expected a quoted action name, e.g. @live-action('save').";
  } else {
    r.Problem = u"@" + shown + u" needs a quoted value.";
  }
  r.HasValue = true;
  r.ValueSpan = Between(first, k);
}

}  // namespace

int32_t LiveAttributeDirective::SkipSpace(std::u16string_view text, int32_t offset) {
  size_t i = offset < 0 ? 0 : static_cast<size_t>(offset);
  while (i < text.size() && IsWs(text[i])) ++i;
  return static_cast<int32_t>(i);
}

std::optional<std::u16string> LiveAttributeDirective::EmptyMessage(std::u16string_view name) {
  if (name == u"class-if") {
    return u"@class needs classes and conditions, such as @class(done: $todo.done).";
  }
  if (name == u"live-disable") return std::nullopt;
  if (name == u"bind") return u"@bind needs the field it binds, such as @bind($draft).";
  if (name == u"show") return u"@show needs a condition, such as @show($open).";
  if (name == u"pending") {
    return u"@pending needs a class, such as @pending('saving') or @pending('crumple', for: "
           u"'delete').";
  }
  return u"@" + std::u16string(name) + u" needs a handler.";
}

bool LiveAttributeDirective::TryRead(std::u16string_view text, int32_t offset, Reading& r) {
  r = Reading{};
  if (offset < 0 || static_cast<size_t>(offset) >= text.size() || text[offset] != u'@') {
    return false;
  }
  size_t i = static_cast<size_t>(offset) + 1;
  size_t name_start = i;
  while (i < text.size() && IsNameChar(text[i])) ++i;
  std::u16string name = TextCase::ToLowerInvariant(text.substr(name_start, i - name_start));
  if (name == u"class") name = u"class-if";
  std::optional<LiveDirectiveArgument> form = LiveAttributes::ArgumentFor(name);
  if (!form) return false;
  size_t name_end = i;
  while (i < text.size() && IsWs(text[i])) ++i;
  if (i >= text.size() || text[i] != u'(') return false;

  r.Name = std::move(name);
  r.NameSpan = Between(static_cast<size_t>(offset), name_end);
  size_t start = i + 1;
  auto first = static_cast<size_t>(SkipSpace(text, static_cast<int32_t>(start)));
  if (r.Name == u"bind" && first < text.size() && text[first] == u'$') {
    form = LiveDirectiveArgument::Code;
  }
  if (r.Name == u"live-disable" && text.substr(first).starts_with(u"while")) {
    form = LiveDirectiveArgument::Code;
  }
  switch (*form) {
    case LiveDirectiveArgument::Code:
    case LiveDirectiveArgument::CodeOrWords:
      ReadCode(text, start, first, *form == LiveDirectiveArgument::CodeOrWords, r);
      break;
    case LiveDirectiveArgument::QuotedText:
    case LiveDirectiveArgument::OptionalText:
    case LiveDirectiveArgument::NoArgument:
      ReadText(text, first, *form, r);
      break;
  }
  return true;
}

}  // namespace Wendril::Syntax
