// Start tags, attributes, end tags and raw-text content of the markup parser.
#include <algorithm>

#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/LiveAttributeDirective.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/MarkupReader.h"
#include "Wendril.Syntax/Markup/ShorthandCondition.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

TextSpan Span(int32_t from, int32_t to) { return TextSpan{from, to - from}; }

// Tells apart the script elements whose content is read as markup; ReadStartTag sends other page
// scripts to ReadRawText.
bool IsWendrilBlock(const MarkupElement& e) {
  if (!TextCase::EqualsIgnoringCase(e.Name, u"script")) return false;
  const std::u16string_view* type = e.GetAttributeValue(u"type");
  return type && TextCase::EqualsIgnoringCase(TextBits::Trim(*type), u"text/wendril");
}

std::u16string ValueExample(const std::u16string& name) { return name + u"=\"...\"."; }

}  // namespace

// Returns `from` itself when no name character is there. Callers have already seen a valid first
// character.
int32_t MarkupReader::NameEnd(int32_t from) const {
  int32_t i = from;
  while (i < end_ && MarkupParser::IsNameChar(text_[i])) ++i;
  return i;
}

// Reads the name, then either a shorthand condition or ordinary attributes, then the closing '>'
// or "/>". The element joins the tree whether or not the tag was complete; the last steps decide
// whether what follows becomes its content.
void MarkupReader::ReadStartTag() {
  int32_t start = cursor_;
  int32_t name_end = NameEnd(start + 1);
  auto owned = document_.Arena->Make<MarkupElement>();
  MarkupElement& e = *owned;
  e.Name = std::u16string(text_.substr(start + 1, name_end - start - 1));
  e.NameSpan = Span(start + 1, name_end);
  e.Parent = Innermost();
  cursor_ = name_end;

  // Pages compare the lowered name; only names as short as "while" can match.
  std::optional<std::u16string_view> shorthand;
  if (!IsPage()) {
    shorthand = ShorthandCondition::AttributeFor(e.Name);
  } else if (e.Name.size() <= 5) {
    shorthand = ShorthandCondition::AttributeFor(TextCase::ToLowerInvariant(e.Name));
  }
  ShorthandCondition::Head head;
  if (shorthand && ShorthandCondition::Scan(text_, name_end, head)) {
    MarkupAttribute a;
    a.Name = std::u16string(*shorthand);
    // The attribute's name is not written in the source, so its span is empty and sits where the
    // condition starts.
    a.NameSpan = TextSpan{head.Start, 0};
    a.Value = Decode(head.Start, head.End, false);
    a.Span = Span(head.Start, head.End);
    a.Owner = &e;
    a.IsShorthand = true;
    e.Attributes.push_back(std::move(a));
    // Steps back onto the '>' or "/>" that the scan went past, so the closing check below handles
    // both paths: with Next at 20, the cursor goes to 18 for "/>" and 19 for '>'.
    cursor_ = head.Closed ? (head.SelfClosing ? head.Next - 2 : head.Next - 1) : head.Next;
  } else {
    ReadAttributes(e);
  }

  if (StartsWith(cursor_, u"/>")) {
    e.IsSelfClosing = true;
    e.IsStartTagClosed = true;
    cursor_ += 2;
  } else if (At(cursor_) == u'>' && cursor_ < end_) {
    e.IsStartTagClosed = true;
    cursor_ += 1;
  } else {
    Report(e.NameSpan, DiagnosticCodes::MarkupSyntax,
           u"The start tag <" + e.Name + u"> is missing its closing '>'.");
  }
  e.StartTagSpan = Span(start, cursor_);
  e.Span = e.StartTagSpan;
  // Empty for now: its start is fixed here, and the end is set when the element is closed.
  e.ContentSpan = TextSpan{cursor_, 0};
  // `e` stays usable after the move, since only the pointer changes hands and the node keeps its
  // address.
  Add(std::move(owned));

  // These are not pushed, so what follows becomes a sibling. That includes a tag missing its '>',
  // which therefore cannot take in the rest of the document.
  if (e.IsSelfClosing || !e.IsStartTagClosed || (IsPage() && MarkupParser::IsVoidElement(e.Name))) {
    return;
  }
  // ReadRawText consumes the content and the end tag together, so the element never goes on the
  // stack.
  if (IsPage() && MarkupParser::IsRawTextElement(e.Name) && !IsWendrilBlock(e)) {
    ReadRawText(e);
    return;
  }
  Push(&e);
}

// Stops in front of '>', "/>", '<' or the end of the text and leaves judging the close to
// ReadStartTag. Stopping at '<' keeps an unfinished tag from swallowing the next one.
void MarkupReader::ReadAttributes(MarkupElement& e) {
  while (true) {
    while (cursor_ < end_ && TextBits::IsSpace(text_[cursor_])) ++cursor_;
    if (cursor_ >= end_) return;
    char16_t c = text_[cursor_];
    if (c == u'>' || c == u'<' || StartsWith(cursor_, u"/>")) return;

    if (IsPage() && c == u'@') {
      LiveAttributeDirective::Reading r;
      // When the directive reader declines, the '@' begins an ordinary attribute name below.
      if (LiveAttributeDirective::TryRead(text_, cursor_, r)) {
        MarkupAttribute a;
        a.Name = std::move(r.Name);
        a.NameSpan = r.NameSpan;
        a.Span = Span(cursor_, r.End);
        a.Quote = r.Quote;
        if (r.HasValue) {
          a.Value = DecodedText::View(text_.substr(r.ValueSpan.Start, r.ValueSpan.Length),
                                      r.ValueSpan.Start);
        }
        a.Owner = &e;
        a.IsLive = true;
        // Without a value there is nothing to wrap, so Run can skip that pass over the tree.
        if (a.Value && (a.Name == u"if" || a.Name == u"each")) has_wrap_directive_ = true;
        // Copied because the attribute is moved away before the problem is reported.
        TextSpan span = a.Span;
        cursor_ = r.End;
        AddAttribute(e, std::move(a));
        if (r.Problem) Report(span, DiagnosticCodes::InvalidAttribute, std::move(*r.Problem));
        continue;
      }
    }

    int32_t name_start = cursor_;
    while (cursor_ < end_) {
      char16_t d = text_[cursor_];
      // A '/' ends the name only right before '>', so "a/b" is read as one name while "a/>" ends
      // after 'a'.
      if (TextBits::IsSpace(d) || d == u'=' || d == u'>' || d == u'<' || d == u'"' || d == u'\'' ||
          (d == u'/' && At(cursor_ + 1) == u'>')) {
        break;
      }
      ++cursor_;
    }
    // A stray quote or '=' cannot start a name. One character is skipped, so the loop always
    // advances.
    if (cursor_ == name_start) {
      Report(TextSpan{cursor_, 1}, DiagnosticCodes::InvalidAttribute,
             u"Unexpected '" + std::u16string(1, c) + u"' in the start tag.");
      ++cursor_;
      continue;
    }
    // Built in place: an attribute is large, and most tags have a few.
    if (e.Attributes.empty()) e.Attributes.reserve(4);
    // The reference holds only until the list grows again; nothing below appends to it before the
    // next round.
    MarkupAttribute& a = e.Attributes.emplace_back();
    a.Name = std::u16string(text_.substr(name_start, cursor_ - name_start));
    a.NameSpan = Span(name_start, cursor_);
    a.Owner = &e;
    if (IsScript() && !MarkupParser::IsValidXmlName(a.Name)) {
      Report(a.NameSpan, DiagnosticCodes::InvalidAttribute,
             u"'" + a.Name + u"' is not a valid attribute name.");
    }
    int32_t after_name = cursor_;
    while (cursor_ < end_ && TextBits::IsSpace(text_[cursor_])) ++cursor_;
    if (At(cursor_) == u'=' && cursor_ < end_) {
      ++cursor_;
      while (cursor_ < end_ && TextBits::IsSpace(text_[cursor_])) ++cursor_;
      ReadAttributeValue(a);
    } else {
      // No '=' followed, so the cursor goes back over the spaces to keep them out of the
      // attribute's span. The value stays unset, which differs from an empty one.
      cursor_ = after_name;
      if (IsScript()) {
        Report(
            a.NameSpan, DiagnosticCodes::InvalidAttribute,
            u"The attribute '" + a.Name + u"' needs a value, for example " + ValueExample(a.Name));
      }
    }
    a.Span = Span(name_start, cursor_);
    CheckDuplicate(e);
  }
}

// Expects the cursor past the '=' and any spaces. Takes a quoted value, a braced expression in
// pages, or an unquoted run, and sets a value in each case, even after an error.
void MarkupReader::ReadAttributeValue(MarkupAttribute& a) {
  if (cursor_ >= end_) {
    Report(a.NameSpan, DiagnosticCodes::InvalidAttribute,
           u"The attribute '" + a.Name + u"' has no value.");
    a.Value = DecodedText::View(u"", cursor_);
    return;
  }
  char16_t c = text_[cursor_];
  if (c == u'"' || c == u'\'') {
    a.Quote = c;
    int32_t value_start = cursor_ + 1;
    // Once a quote character is missing from some offset on, later searches
    // for it need not scan again: many unclosed values stay linear.
    int32_t& missing_from = c == u'"' ? no_double_quote_from_ : no_single_quote_from_;
    size_t close =
        value_start >= missing_from ? std::u16string_view::npos : text_.find(c, value_start);
    // Nothing was found from value_start on, so a later search starting there or further right
    // must fail too; the smallest such offset is kept.
    if (close == std::u16string_view::npos) missing_from = std::min(missing_from, value_start);
    int32_t value_end;
    bool closed = close != std::u16string_view::npos;
    if (closed) {
      value_end = static_cast<int32_t>(close);
    } else {
      // An unclosed value is cut at the line's end, which confines the damage to one line. A
      // closed value may span several lines.
      value_end = value_start;
      while (value_end < end_ && text_[value_end] != u'\r' && text_[value_end] != u'\n') {
        ++value_end;
      }
      Report(
          a.NameSpan, DiagnosticCodes::InvalidAttribute,
          u"The value of '" + a.Name + u"' is missing its closing " + std::u16string(1, c) + u".");
    }
    if (IsScript()) {
      // Only the first '<' is reported, and the value keeps it.
      size_t lt = text_.substr(value_start, value_end - value_start).find(u'<');
      if (lt != std::u16string_view::npos) {
        Report(TextSpan{value_start + static_cast<int32_t>(lt), 1},
               DiagnosticCodes::InvalidAttribute,
               u"'<' is not allowed in an XML attribute. Use the 'lt' or 'le' operator, or write "
               u"&lt;.");
      }
    }
    a.Value = Decode(value_start, value_end, IsScript());
    cursor_ = closed ? value_end + 1 : value_end;
    return;
  }
  // A doubled brace is not taken as an expression and is read as an unquoted value.
  if (IsPage() && c == u'{' && At(cursor_ + 1) != u'{') {
    int32_t expr = cursor_ + 1;
    // The '!' is stepped over for the expression parser only; the stored value still has it, along
    // with both braces.
    if (At(expr) == u'!') ++expr;
    int32_t close = -1;
    // The parser holds its text shared: made once per parse, not copied for
    // every braced value.
    if (!shared_text_) {
      shared_text_ = std::make_shared<const std::u16string>(text_);
      braced_steps_ += end_;
    }
    const ParseResult parsed = ExpressionParser::ParseEmbedded(shared_text_, expr, close);
    // How far the expression was read: to its "}", or to where it failed.
    int32_t reached = close;
    // Without a "}" the reading is counted up to the end of the first error, or to the end of the
    // text when there was none.
    if (close < 0) reached = parsed.Errors.empty() ? end_ : parsed.Errors.front().Span.End();
    braced_steps_ += std::max(0, reached - expr);
    if (close >= 0) {
      a.Value = DecodedText::View(text_.substr(cursor_, close + 1 - cursor_), cursor_);
      cursor_ = close + 1;
      return;
    }
    // The cursor is still on the '{', so the value is now read again as an unquoted run: x={a b>
    // ends up with the value "{a".
    Report(a.NameSpan, DiagnosticCodes::InvalidAttribute,
           u"The value of '" + a.Name + u"' is missing its closing brace.");
  }
  int32_t value_start = cursor_;
  while (cursor_ < end_) {
    char16_t d = text_[cursor_];
    if (TextBits::IsSpace(d) || d == u'>' || StartsWith(cursor_, u"/>")) break;
    ++cursor_;
  }
  if (IsScript()) {
    // At least one character is marked, since the value can be empty, as in a=>.
    Report(TextSpan{value_start, std::max(1, cursor_ - value_start)},
           DiagnosticCodes::InvalidAttribute,
           u"Attribute values must be quoted in XML: " + ValueExample(a.Name));
  }
  a.Value = Decode(value_start, cursor_, false);
}

// For attributes already complete, such as live directives; ReadAttributes builds the others in
// place and calls CheckDuplicate itself.
void MarkupReader::AddAttribute(MarkupElement& e, MarkupAttribute a) {
  if (e.Attributes.empty()) e.Attributes.reserve(4);
  e.Attributes.push_back(std::move(a));
  CheckDuplicate(e);
}

// Looks only at the last attribute, so it must run after each append. A duplicate is reported at
// its later occurrence, and both stay in the list.
void MarkupReader::CheckDuplicate(MarkupElement& e) {
  const MarkupAttribute& added = e.Attributes.back();
  bool duplicate = false;
  // A few attributes are compared one by one; a long list keeps its names
  // (folded in pages) in an ordered set, so that no hash of chosen names can
  // be made to collide.
  constexpr size_t kScanned = 8;
  if (e.Attributes.size() <= kScanned) {
    for (size_t i = 0; i + 1 < e.Attributes.size(); ++i) {
      if (SameName(e.Attributes[i].Name, added.Name)) {
        duplicate = true;
        break;
      }
    }
  } else {
    // The set serves one element at a time and is emptied when another element reaches this
    // branch.
    if (named_ != &e) {
      named_ = &e;
      names_indexed_count_ = 0;
      attribute_names_.clear();
    }
    // Catch up with every attribute added since, the shorthand's included.
    for (; names_indexed_count_ + 1 < e.Attributes.size(); ++names_indexed_count_) {
      attribute_names_.insert(NameKey(e.Attributes[names_indexed_count_].Name));
    }
    duplicate = !attribute_names_.insert(NameKey(added.Name)).second;
    ++names_indexed_count_;
  }
  if (duplicate) {
    Report(added.NameSpan, DiagnosticCodes::DuplicateAttribute,
           u"The attribute '" + added.Name + u"' is set more than once.");
  }
}

// A missing '>' is reported, yet the tag still closes its element.
void MarkupReader::ReadEndTag() {
  int32_t lt = cursor_;
  int32_t name_end = NameEnd(lt + 2);
  TextSpan name_span = Span(lt + 2, name_end);
  std::u16string_view name = text_.substr(lt + 2, name_end - lt - 2);
  cursor_ = name_end;
  while (cursor_ < end_ && TextBits::IsSpace(text_[cursor_])) ++cursor_;
  if (At(cursor_) == u'>' && cursor_ < end_) {
    ++cursor_;
  } else {
    Report(name_span, DiagnosticCodes::MarkupSyntax,
           u"The end tag </" + std::u16string(name) + u"> is missing its closing '>'.");
  }
  size_t match = FindOpen(name);
  if (match == open_.size()) {
    // A page may write "</br>": void elements are never on the stack, so it is ignored without a
    // report.
    if (IsPage() && MarkupParser::IsVoidElement(name)) return;
    Report(name_span, DiagnosticCodes::MismatchedEndTag,
           u"Unexpected end tag </" + std::u16string(name) + u">: no <" + std::u16string(name) +
               u"> is open here.");
    return;
  }
  // Everything opened inside the match ends where this end tag begins. For "<a><b></a>", b is
  // popped and closed first, then a.
  while (open_.size() > match + 1) {
    MarkupElement* inner = Pop();
    CloseImplicitly(*inner, lt);
    if (IsScript()) {
      Report(name_span, DiagnosticCodes::MismatchedEndTag,
             u"Expected </" + inner->Name + u"> before </" + std::u16string(name) + u">.");
    }
  }
  MarkupElement* e = Pop();
  e->EndNameSpan = name_span;
  // The content ends before the end tag's '<', while the whole span runs to the cursor behind the
  // tag.
  e->ContentSpan = Span(e->ContentSpan.Start, lt);
  e->Span = Span(e->Span.Start, cursor_);
}

// Ends an element that has no end tag of its own at `at`. The caller has already popped it. The
// max calls keep a span's length from going negative.
void MarkupReader::CloseImplicitly(MarkupElement& e, int32_t at) {
  e.ContentSpan = Span(e.ContentSpan.Start, std::max(at, e.ContentSpan.Start));
  e.Span = Span(e.Span.Start, std::max(at, e.Span.Start));
  // The spans are set by now, so an omitted "</li>" in a page differs only in not being reported.
  // Scripts report every unclosed element.
  if (IsPage() && MarkupParser::IsImpliedEndTag(e.Name)) return;
  Report(
      e.NameSpan, DiagnosticCodes::UnclosedElement,
      u"<" + e.Name + u"> is never closed. Add </" + e.Name + u"> or write <" + e.Name + u" />.");
}

// Takes everything up to "</" and the element's own name, ignoring case, as one verbatim text.
// Entities and tags in between stay as written.
void MarkupReader::ReadRawText(MarkupElement& e) {
  int32_t content_start = cursor_;
  int32_t found = -1;
  const auto name_length = static_cast<int32_t>(e.Name.size());
  for (int32_t i = content_start; i + 1 < end_; ++i) {
    if (text_[i] != u'<' || text_[i + 1] != u'/') continue;
    // The name no longer fits before the end, and it will not fit at a later position either.
    if (i + 2 + name_length > end_) break;
    if (TextCase::EqualsIgnoringCase(text_.substr(i + 2, name_length), e.Name)) {
      found = i;
      break;
    }
  }
  int32_t content_end = found < 0 ? end_ : found;
  if (content_end > content_start) {
    auto node = document_.Arena->Make<MarkupText>();
    node->Text =
        DecodedText::View(text_.substr(content_start, content_end - content_start), content_start);
    node->IsVerbatim = true;
    node->Span = Span(content_start, content_end);
    // Linked by hand, because Add would use the innermost open element and this one was never
    // pushed. Empty content gets no node.
    node->Parent = &e;
    e.Children.push_back(std::move(node));
  }
  e.ContentSpan = Span(content_start, content_end);
  // With no end tag the content runs to the end of the text and nothing is reported.
  if (found < 0) {
    cursor_ = end_;
  } else {
    e.EndNameSpan = TextSpan{found + 2, name_length};
    cursor_ = found + 2 + name_length;
    while (cursor_ < end_ && TextBits::IsSpace(text_[cursor_])) ++cursor_;
    if (At(cursor_) == u'>' && cursor_ < end_) ++cursor_;
  }
  e.Span = Span(e.Span.Start, cursor_);
}

}  // namespace Wendril::Syntax
