/*
 * Makes one left-to-right pass over the text and builds the tree as it goes. The run loop skips
 * plain text, and where markup begins it first turns the text pending before it into a node, which
 * keeps siblings in source order. All the readers share one cursor: each starts at its construct
 * and leaves the cursor just past it. The stack of open elements decides which list a new node
 * joins; start tags push onto it and end tags pop from it. Elements still open at the end of the
 * text are closed there, and only then are a page's wrapping directives applied to the finished
 * tree.
 */
#include "Wendril.Syntax/Markup/MarkupReader.h"

#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Markup/MarkdownCode.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

TextSpan Span(int32_t from, int32_t to) { return TextSpan{from, to - from}; }

}  // namespace

MarkupReader::MarkupReader(MarkupDocument& document, std::u16string_view text, int32_t start,
                           DocumentKind kind, bool expand_directives)
    : document_(document),
      text_(text),
      end_(static_cast<int32_t>(text.size())),
      cursor_(start),
      kind_(kind),
      expand_directives_(expand_directives),
      markdown_(text) {}

bool MarkupReader::SameName(std::u16string_view a, std::u16string_view b) const {
  return IsScript() ? a == b : TextCase::EqualsIgnoringCase(a, b);
}

// The form of a name used as a lookup key, folded under the same condition as SameName: scripts
// keep case, pages do not.
std::u16string MarkupReader::NameKey(std::u16string_view name) const {
  return IsScript() ? std::u16string(name) : TextCase::ToUpperInvariant(name);
}

// The stack holds plain pointers; the node itself is owned by its parent's list, so it must have
// been added to the tree first. Names are counted only once FindOpen has built the index.
void MarkupReader::Push(MarkupElement* element) {
  open_.push_back(element);
  if (names_indexed_) ++open_names_[NameKey(element->Name)];
}

// The stack must not be empty. The name is folded again to lower its count, so an element's Name
// must not change while it is open.
MarkupElement* MarkupReader::Pop() {
  MarkupElement* element = open_.back();
  open_.pop_back();
  if (names_indexed_) --open_names_[NameKey(element->Name)];
  return element;
}

size_t MarkupReader::FindOpen(std::u16string_view name) {
  // The usual end tag closes one of the innermost few elements.
  constexpr size_t kScanned = 32;
  // With 40 elements open, stop is 8 and positions 39 down to 8 are compared here; only a miss
  // goes on to the index.
  size_t i = open_.size();
  size_t stop = i > kScanned ? i - kScanned : 0;
  while (i-- > stop) {
    if (SameName(open_[i]->Name, name)) return i;
  }
  // The scan already reached the bottom of the stack, so nothing is left to look up.
  if (stop == 0) return open_.size();
  if (!names_indexed_) {
    // Built once from everything open at this moment; from then on Push and Pop keep the counts in
    // step.
    for (MarkupElement* e : open_) ++open_names_[NameKey(e->Name)];
    names_indexed_ = true;
  }
  auto it = open_names_.find(NameKey(name));
  if (it == open_names_.end() || it->second == 0) return open_.size();
  // The count says the name is open and the scan above did not meet it, so it lies below stop.
  for (i = stop; i-- > 0;) {
    if (SameName(open_[i]->Name, name)) return i;
  }
  return open_.size();
}

void MarkupReader::Report(TextSpan span, std::u16string_view code, std::u16string message) {
  Diagnostic::AddCapped(
      document_.Diagnostics,
      Diagnostic(span, DiagnosticSeverity::Error, std::u16string(code), std::move(message)));
}

// The parent is whatever is innermost now, so an element has to be added before it is pushed, or
// it would become its own parent.
void MarkupReader::Add(std::unique_ptr<MarkupNode> node) {
  MarkupElement* parent = Innermost();
  node->Parent = parent;
  MarkupNodeList& list = parent ? parent->Children : document_.Nodes;
  // Most elements hold a few nodes: one block instead of three regrowths.
  if (list.empty()) list.reserve(4);
  list.push_back(std::move(node));
}

void MarkupReader::Run() {
  if (kind_ == DocumentKind::MarkdownPage) ReadFrontMatter();
  const bool markdown = kind_ == DocumentKind::MarkdownPage;
  // The start of text read but not yet made into a node. For "a<b>c", 'a' is flushed when the tag
  // is met, pending moves to 4, and 'c' is flushed at the end.
  int32_t pending = cursor_;
  while (true) {
    // Text runs are skipped in one tight loop up to the next character that matters.
    while (cursor_ < end_) {
      char16_t c = text_[cursor_];
      if (c == u'<' || (markdown && (c == u'`' || c == u'~'))) break;
      ++cursor_;
    }
    if (cursor_ >= end_) break;
    char16_t c = text_[cursor_];
    if (c != u'<') {
      int32_t code_end = markdown_.EndAt(cursor_);
      if (code_end > cursor_) {
        Flush(pending, cursor_);
        AddVerbatim(cursor_, code_end, Span(cursor_, code_end));
        cursor_ = code_end;
        pending = cursor_;
      } else {
        // No code starts here, so the character stays in the pending text.
        ++cursor_;
      }
      continue;
    }
    if (TryMarkup(pending)) {
      pending = cursor_;
      continue;
    }
    if (IsScript()) {
      Report(TextSpan{cursor_, 1}, DiagnosticCodes::MarkupSyntax,
             u"A raw '<' is not allowed in XML text. Write &lt; or, in an expression, use the "
             u"'lt' operator.");
    }
    // The '<' is kept as part of the pending text, so "1 < 2" in a page gives one text node.
    ++cursor_;
  }
  // The last text must be added before the stack is emptied, or it would land at the top level
  // instead of in the element still open.
  Flush(pending, end_);
  while (!open_.empty()) CloseImplicitly(*Pop(), end_);
  if (IsPage() && expand_directives_ && has_wrap_directive_) {
    ElementDirectives::Wrap(document_.Nodes, nullptr,
                            [this](TextSpan span, const std::u16string& message) {
                              Report(span, DiagnosticCodes::InvalidAttributeValue, message);
                            });
  }
}

// Tries the constructs that can start at '<'. On false, neither the cursor nor the pending text
// has been touched, and the caller treats the '<' as text.
bool MarkupReader::TryMarkup(int32_t pending) {
  int32_t at = cursor_;
  char16_t next = At(at + 1);
  // Comments and CDATA have to be tested before the general "<!" case, which would end them at the
  // first '>'.
  if (StartsWith(at, u"<!--")) {
    Flush(pending, at);
    ReadComment();
    return true;
  }
  if (StartsWith(at, u"<![CDATA[")) {
    Flush(pending, at);
    ReadCData();
    return true;
  }
  if (next == u'!' || next == u'?') {
    // A declaration or processing instruction: skipped, no node.
    Flush(pending, at);
    std::u16string_view close = next == u'?' ? u"?>" : u">";
    // The search runs over a prefix of the text rather than a slice from `at`, so the result is
    // already a source offset. Without a closer the rest of the text is skipped.
    size_t found = text_.substr(0, end_).find(close, at + 2);
    cursor_ =
        found == std::u16string_view::npos ? end_ : static_cast<int32_t>(found + close.size());
    return true;
  }
  if (next == u'/' && MarkupParser::IsNameStart(At(at + 2))) {
    Flush(pending, at);
    ReadEndTag();
    return true;
  }
  if (at + 1 < end_ && MarkupParser::IsNameStart(next)) {
    Flush(pending, at);
    ReadStartTag();
    return true;
  }
  return false;
}

void MarkupReader::Flush(int32_t from, int32_t to) {
  if (to <= from) return;
  auto node = document_.Arena->Make<MarkupText>();
  node->Text = Decode(from, to, IsScript());
  node->Span = Span(from, to);
  Add(std::move(node));
}

void MarkupReader::AddVerbatim(int32_t from, int32_t to, TextSpan span) {
  auto node = document_.Arena->Make<MarkupText>();
  node->Text = DecodedText::View(text_.substr(from, to - from), from);
  node->IsVerbatim = true;
  node->Span = span;
  Add(std::move(node));
}

// Without an '&' the result is a view into the source. Otherwise it is a new string with one
// source offset per decoded unit, plus a final offset for the end: "a&lt;b" at 10 gives "a<b" with
// offsets 10, 11, 15 and 16.
DecodedText MarkupReader::Decode(int32_t from, int32_t to, bool reports) {
  std::u16string_view range = text_.substr(from, to - from);
  size_t first_amp = range.find(u'&');
  if (first_amp == std::u16string_view::npos) return DecodedText::View(range, from);
  std::u16string value;
  std::vector<int32_t> offsets;
  value.reserve(range.size());
  offsets.reserve(range.size() + 1);
  value.append(range.substr(0, first_amp));
  for (size_t k = 0; k < first_amp; ++k) offsets.push_back(from + static_cast<int32_t>(k));
  std::u16string decoded;
  for (int32_t i = from + static_cast<int32_t>(first_amp); i < to;) {
    char16_t c = text_[i];
    if (c == u'&') {
      // An entity name is short: ";" must come within the next 12 characters.
      int32_t limit = std::min(to, i + 13);
      int32_t semi = -1;
      for (int32_t j = i + 1; j < limit; ++j) {
        if (text_[j] == u';') {
          semi = j;
          break;
        }
      }
      if (semi > 0 && MarkupParser::DecodeEntity(text_.substr(i + 1, semi - i - 1), decoded)) {
        value += decoded;
        // Every unit an entity produces, both halves of a surrogate pair included, maps back to
        // its '&'.
        offsets.insert(offsets.end(), decoded.size(), i);
        i = semi + 1;
        continue;
      }
      // Not a known entity: the '&' is kept as written and reading goes on with the next
      // character.
      if (reports) {
        Report(TextSpan{i, 1}, DiagnosticCodes::MarkupSyntax,
               u"A raw '&' is not allowed in XML. Write &amp;, or use the 'and' operator in "
               u"expressions.");
      }
    }
    value += c;
    offsets.push_back(i);
    ++i;
  }
  offsets.push_back(to);
  return DecodedText(std::move(value), std::move(offsets));
}

void MarkupReader::ReadComment() {
  int32_t start = cursor_;
  // Searching from past the opener keeps its own dashes from counting as the closer, so "<!-->" is
  // still open.
  size_t found = text_.substr(0, end_).find(u"-->", start + 4);
  int32_t text_end;
  if (found == std::u16string_view::npos) {
    Report(TextSpan{start, 4}, DiagnosticCodes::MarkupSyntax,
           u"This comment is never closed with -->.");
    text_end = end_;
    cursor_ = end_;
  } else {
    text_end = static_cast<int32_t>(found);
    cursor_ = text_end + 3;
  }
  auto node = document_.Arena->Make<MarkupComment>();
  node->Text = std::u16string(text_.substr(start + 4, text_end - start - 4));
  node->Span = Span(start, cursor_);
  Add(std::move(node));
}

void MarkupReader::ReadCData() {
  int32_t start = cursor_;
  int32_t inner = start + 9;
  size_t found = text_.substr(0, end_).find(u"]]>", inner);
  int32_t inner_end;
  if (found == std::u16string_view::npos) {
    Report(TextSpan{start, 9}, DiagnosticCodes::MarkupSyntax,
           u"This CDATA section is never closed with ]]>.");
    inner_end = end_;
    cursor_ = end_;
  } else {
    inner_end = static_cast<int32_t>(found);
    cursor_ = inner_end + 3;
  }
  // The text is the inner part alone, while the span takes in the delimiters. An empty section
  // still gets a node, unlike an empty text run.
  AddVerbatim(inner, inner_end, Span(start, cursor_));
}

// Front matter counts only at offset 0. The entries are gathered in a local and handed to the
// document at the closing line; without one they are dropped, the cursor stays put, and the text
// is read as page content.
void MarkupReader::ReadFrontMatter() {
  int32_t body;
  if (StartsWith(0, u"---\n")) {
    body = 4;
  } else if (StartsWith(0, u"---\r\n")) {
    body = 5;
  } else {
    return;
  }
  Wendril::Syntax::FrontMatter matter;
  int32_t line_start = body;
  while (line_start <= end_) {
    size_t lf = text_.substr(0, end_).find(u'\n', line_start);
    int32_t line_end = lf == std::u16string_view::npos ? end_ : static_cast<int32_t>(lf);
    int32_t content_end = line_end;
    if (content_end > line_start && text_[content_end - 1] == u'\r') --content_end;
    std::u16string_view line = text_.substr(line_start, content_end - line_start);
    if (TextBits::Trim(line) == u"---") {
      // The span stops before the closing line's line break, but the cursor moves past it.
      matter.Span = TextSpan{0, line_end};
      document_.FrontMatter = std::move(matter);
      cursor_ = lf == std::u16string_view::npos ? end_ : line_end + 1;
      return;
    }
    size_t colon = line.find(u':');
    // Indented lines, '#' lines and lines without a name before the colon are passed over without
    // a report.
    if (colon != std::u16string_view::npos && colon > 0 && !TextBits::IsSpace(line[0]) &&
        line[0] != u'#') {
      FrontMatterEntry entry;
      std::u16string_view name = TextBits::Trim(line.substr(0, colon));
      entry.Name = std::u16string(name);
      // The line does not begin with a space, so trimming cut only the end and the name starts at
      // line_start. For "title: Hello" at offset 4, the name span is 4 to 9 and the value starts
      // at 11.
      entry.NameSpan = TextSpan{line_start, static_cast<int32_t>(name.size())};
      size_t value_start = colon + 1;
      while (value_start < line.size() && line[value_start] == u' ') ++value_start;
      entry.Value = DecodedText::Plain(line.substr(value_start),
                                       line_start + static_cast<int32_t>(value_start));
      matter.Entries.push_back(std::move(entry));
    }
    if (lf == std::u16string_view::npos) break;
    line_start = line_end + 1;
  }
  Report(TextSpan{0, 3}, DiagnosticCodes::MarkupSyntax,
         u"The front matter is never closed with a '---' line.");
}

}  // namespace Wendril::Syntax
