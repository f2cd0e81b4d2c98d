/*
 * Turns text into a Template in one scan from left to right, gathering literal characters in a
 * buffer and handing each expression part to ExpressionParser, which reports where the part ended.
 * Split does this for the Parse overloads; ParseQuoted has its own loop for string bodies, with
 * escapes and an end that parts may not cross. In both, the buffer must be flushed before an
 * expression segment is added, and its start then moved to the part's end. That keeps the segments
 * in source order and their spans right.
 */
#include "Wendril.Syntax/Expressions/TemplateParser.h"

#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/LineJoins.h"
#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Syntax {

namespace {

// An end before the start gives length 0, not a negative one: (5, 3) becomes start 5, length 0.
TextSpan Between(int32_t start, int32_t end) {
  return TextSpan{start, end - start < 1 ? 0 : end - start};
}

// Collects literal characters and flushes them as Literal segments.
struct LiteralBuffer {
  Template& out;
  bool join_lines;
  std::u16string text;
  // Source offset where the pending literal began. It can't be worked out from the length of the
  // text, because "{{" takes two source characters and leaves one.
  int32_t start = 0;

  void Flush(int32_t at) {
    // With nothing pending no segment is added, so two adjacent parts have no empty literal
    // between them; start moves on all the same.
    if (!text.empty()) {
      TemplateSegment segment;
      segment.Kind = TemplateSegmentKind::Literal;
      segment.Text = join_lines ? LineJoins::Join(text) : std::move(text);
      segment.Span = Between(start, at);
      out.Segments.push_back(std::move(segment));
      // The text may have been moved from, which leaves its content unspecified, so it is cleared
      // before it is used again.
      text.clear();
    }
    start = at;
  }
};

const std::shared_ptr<const std::u16string>& EmptyText() {
  static const auto empty = std::make_shared<const std::u16string>();
  return empty;
}

}  // namespace

// Tells whether a bare reference may begin here. "$a" and "$.a" do, "@f(" does, but "@f" without
// the parenthesis does not. An offset outside the text gives false.
bool TemplateParser::IsBareReferenceStart(std::u16string_view text, int32_t offset) {
  const auto size = static_cast<int32_t>(text.size());
  if (offset < 0 || offset >= size) return false;
  const char16_t sigil = text[offset];
  if (sigil != u'$' && sigil != u'@') return false;
  int32_t name = offset + 1;
  if (sigil == u'$' && name < size && text[name] == u'.') ++name;
  if (name >= size || !CharClass::IsIdentifierStart(text[name])) return false;
  // A sigil right after a letter, digit, underscore or dot belongs to the word before it, so
  // "a@b(" stays text.
  if (offset > 0) {
    char16_t before = text[offset - 1];
    if (CharClass::IsLetter(before) || CharClass::IsDigit(before) || before == u'_' ||
        before == u'.') {
      return false;
    }
  }
  if (sigil == u'$') return true;
  int32_t i = name;
  while (i < size && CharClass::IsIdentifierChar(text[i])) ++i;
  return i < size && text[i] == u'(';
}

namespace {

// Parse's body; `embedded` and `bare` parse the { } part or the reference at
// an offset, from the text as the caller holds it.
template <typename Embedded, typename Bare>
Template Split(std::u16string_view text, bool bare_references, TextLiterals literals,
               Embedded embedded, Bare bare) {
  const auto size = static_cast<int32_t>(text.size());
  Template out;
  if (literals == TextLiterals::Verbatim) {
    // Empty text gives a template without segments, as it does in the scan below.
    if (size > 0) {
      TemplateSegment segment;
      segment.Text = std::u16string(text);
      segment.Span = TextSpan{0, size};
      out.Segments.push_back(std::move(segment));
    }
    return out;
  }
  LiteralBuffer buffer{out, false, {}, 0};
  // Only these can start anything but literal text.
  const auto special = [literals](char16_t c) {
    // "$" and "@" end a plain run even when bare references are off; they then drop to the bottom
    // of the loop and are added as text.
    return c == u'{' || c == u'}' || c == u'$' || c == u'@' ||
           (c == u'\\' && literals == TextLiterals::KeepMath);
  };
  int32_t i = 0;
  while (i < size) {
    const char16_t c = text[i];
    if (!special(c)) {
      // A run of plain text is copied at once.
      int32_t end = i + 1;
      while (end < size && !special(text[end])) ++end;
      buffer.text.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const char16_t next = i + 1 < size ? text[i + 1] : 0;
    // Maths is copied with its delimiters and skipped as a whole, so braces inside it open no
    // part. Without a closer it runs to the end of the text.
    if (literals == TextLiterals::KeepMath && c == u'\\' && (next == u'(' || next == u'[')) {
      std::u16string_view closer = next == u'(' ? u"\\)" : u"\\]";
      size_t found = text.find(closer, i + 2);
      int32_t end = found == std::u16string_view::npos ? size : static_cast<int32_t>(found) + 2;
      buffer.text += text.substr(i, end - i);
      i = end;
      continue;
    }
    // Must come before the single brace, or "{{" would open a part. "{{a}}" gives the text "{a}";
    // a lone "}" falls through and stays as it is.
    if ((c == u'{' && next == u'{') || (c == u'}' && next == u'}')) {
      buffer.text += c;
      i += 2;
      continue;
    }
    if (c == u'{') {
      // A literal before the first part makes two segments at least: room for both at
      // once, instead of growing one at a time. A text that starts with its part may be that
      // part alone, so it gets no more room than it did.
      if (out.Segments.empty() && !buffer.text.empty()) out.Segments.reserve(2);
      buffer.Flush(i);
      const bool raw = next == u'!';
      int32_t close = -1;
      ParseResult parsed = embedded(i + (raw ? 2 : 1), close);
      // Without a closing brace the part takes the rest of the text. In "a{b}c" the brace is at 1,
      // the expression starts at 2 and close is 3, so end is 4 and the span is 1, length 3.
      const int32_t end = close >= 0 ? close + 1 : size;
      TemplateSegment segment;
      segment.Kind =
          raw ? TemplateSegmentKind::RawInterpolation : TemplateSegmentKind::Interpolation;
      segment.Expression = std::move(parsed);
      segment.Span = Between(i, end);
      out.Segments.push_back(std::move(segment));
      i = end;
      buffer.start = end;
      continue;
    }
    if (bare_references && TemplateParser::IsBareReferenceStart(text, i)) {
      buffer.Flush(i);
      int32_t end = i;
      ParseResult parsed = bare(i, end);
      TemplateSegment segment;
      segment.Kind = TemplateSegmentKind::BareReference;
      segment.Expression = std::move(parsed);
      segment.Span = Between(i, end);
      out.Segments.push_back(std::move(segment));
      // Moves on by at least one character, so the loop ends even if the reference took nothing.
      i = end > i ? end : i + 1;
      buffer.start = i;
      continue;
    }
    buffer.text += c;
    ++i;
  }
  buffer.Flush(size);
  return out;
}

}  // namespace

Template TemplateParser::Parse(SharedText shared, bool bare_references, TextLiterals literals,
                               const std::shared_ptr<NodeArena>& arena) {
  if (!shared) shared = EmptyText();
  return Split(
      *shared, bare_references, literals,
      [&](int32_t start, int32_t& close) {
        return ExpressionParser::ParseEmbedded(shared, start, close, 0, arena);
      },
      [&](int32_t start, int32_t& end) {
        return ExpressionParser::ParseBareReference(shared, start, end, arena);
      });
}

Template TemplateParser::Parse(std::u16string_view text, bool bare_references,
                               TextLiterals literals, const std::shared_ptr<NodeArena>& arena) {
  return Split(
      text, bare_references, literals,
      [&](int32_t start, int32_t& close) {
        return ExpressionParser::ParseEmbedded(text, start, close, 0, arena);
      },
      [&](int32_t start, int32_t& end) {
        return ExpressionParser::ParseBareReference(text, start, end, arena);
      });
}

Template TemplateParser::Parse(std::u16string_view text, bool bare_references,
                               TextLiterals literals) {
  // Copies the view into a shared string and goes on to the SharedText form without an arena.
  return Parse(std::make_shared<const std::u16string>(text), bare_references, literals);
}

// Scans the body between the quotes but parses against the whole text, so spans are offsets into
// that text. The end is cut to the text's size; start is not checked and must not be negative.
std::shared_ptr<Template> TemplateParser::ParseQuoted(SharedText shared, int32_t start, int32_t end,
                                                      int nesting,
                                                      const std::shared_ptr<NodeArena>& arena) {
  if (!shared) shared = EmptyText();
  std::u16string_view text = *shared;
  end = std::min<int32_t>(end, static_cast<int32_t>(text.size()));
  auto out = std::make_shared<Template>();
  LiteralBuffer buffer{*out, true, {}, start};
  // Set by a doubled brace or an expression part. Escapes alone leave it false, so a body such as
  // "a\"b" still gives null.
  bool needed = false;
  int32_t i = start;
  while (i < end) {
    const char16_t c = text[i];
    const char16_t next = i + 1 < end ? text[i + 1] : 0;
    // Tested first, so an escaped character goes in as plain text and can't open a part.
    if (Quotes::IsEscape(text, i, end, u'"')) {
      buffer.text += next;
      i += 2;
      continue;
    }
    if ((c == u'{' && next == u'{') || (c == u'}' && next == u'}')) {
      buffer.text += c;
      needed = true;
      i += 2;
      continue;
    }
    if (c == u'{') {
      needed = true;
      int32_t close = -1;
      ParseResult parsed = ExpressionParser::ParseEmbedded(shared, i + 1, close, nesting, arena);
      if (close < 0 || close >= end) {
        // The brace closes outside the quotes, or never: read the part again
        // as if the text stopped where the quotes do.
        auto cut = std::make_shared<const std::u16string>(text.substr(0, end));
        const int64_t first_steps = parsed.Steps;
        parsed = ExpressionParser::ParseEmbedded(cut, i + 1, close, nesting, arena);
        // Both reads count towards the steps, as both were work done.
        parsed.Steps += first_steps;
        // Still unclosed: the part is taken to fill the rest of the body. With end 10, close
        // becomes 9 and the part ends at 10.
        if (close < 0) close = end - 1;
      }
      if (!parsed.Errors.empty()) {
        // Just the first error gets the hint about quotes, and it loses its suggested fix.
        SyntaxError& first = parsed.Errors.front();
        first.Fix.reset();
        first.Wording =
            first.Wording + Wording(
                                u" In double quotes, { } holds an expression: write {{ and }} "
                                u"for braces, or use 'single quotes', which keep the text as "
                                u"written.");
      }
      buffer.Flush(i);
      const int32_t part_end = std::max(close + 1, i);
      TemplateSegment segment;
      segment.Kind = TemplateSegmentKind::Interpolation;
      segment.Expression = std::move(parsed);
      segment.Span = Between(i, part_end);
      out->Segments.push_back(std::move(segment));
      // Keeps the scan moving forward whatever close was.
      i = std::max(part_end, i + 1);
      buffer.start = i;
      continue;
    }
    if (i + 1 < end && IsBareReferenceStart(text, i)) {
      int32_t stop = i;
      ParseResult parsed = ExpressionParser::ParseBareReference(shared, i, stop, arena);
      // IsBareReferenceStart and the parser see past the closing quote, so a reference that runs
      // over the end is dropped here. Nothing has been flushed yet, and the sigil simply joins the
      // literal below.
      if (stop > i && stop <= end) {
        needed = true;
        buffer.Flush(i);
        TemplateSegment segment;
        segment.Kind = TemplateSegmentKind::BareReference;
        segment.Expression = std::move(parsed);
        segment.Span = Between(i, stop);
        out->Segments.push_back(std::move(segment));
        i = stop;
        buffer.start = i;
        continue;
      }
    }
    buffer.text += c;
    ++i;
  }
  buffer.Flush(end);
  // Null tells the caller that the body needs no template; the segments built so far are thrown
  // away.
  if (!needed) return nullptr;
  return out;
}

std::shared_ptr<Template> TemplateParser::ParseQuoted(std::u16string_view text, int32_t start,
                                                      int32_t end) {
  return ParseQuoted(std::make_shared<const std::u16string>(text), start, end);
}

}  // namespace Wendril::Syntax
