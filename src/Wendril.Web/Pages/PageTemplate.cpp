/*
 * Parses page template text, which mixes markup, brace expressions and optionally Markdown, into a
 * tree of PageElement and PageText nodes. Reader moves from left to right: each Step either
 * gathers text in a buffer or handles one construct such as a tag or comment, and a stack of open
 * elements decides which node receives the next child. Whatever consumes text also moves the line
 * count, so nodes and error messages carry source lines. When the text is used up, Run passes the
 * tree through three further passes in a fixed order.
 */
#include "Wendril.Web/Pages/PageTemplate.h"

#include <algorithm>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/LiveAttributeDirective.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Markup/MarkdownCode.h"
#include "Wendril.Syntax/Markup/ShorthandCondition.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/PageElementNames.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

void WrapDirectives(PageNodeList& nodes);
void DedentControlBodies(PageNodeList& nodes);
void TidyWhitespace(PageNodeList& nodes);

namespace {

using Syntax::CharClass::IsAsciiLetter;

// Elements without content: StartTag does not put them on the stack, so what follows becomes their
// sibling.
constexpr std::u16string_view kVoid[] = {u"area",  u"base",   u"br",    u"col",  u"embed",
                                         u"hr",    u"img",    u"input", u"link", u"meta",
                                         u"param", u"source", u"track", u"wbr"};
// Start tags that end an open p, as HTML allows its end tag to be left out.
constexpr std::u16string_view kParagraphClosers[] = {
    u"address",  u"article",    u"aside",  u"blockquote", u"details", u"dialog", u"div",  u"dl",
    u"fieldset", u"figcaption", u"figure", u"footer",     u"form",    u"h1",     u"h2",   u"h3",
    u"h4",       u"h5",         u"h6",     u"header",     u"hgroup",  u"hr",     u"main", u"menu",
    u"nav",      u"ol",         u"p",      u"pre",        u"section", u"table",  u"ul"};

// The comparison is exact, so name must already be lower-cased.
template <std::size_t N>
bool In(const std::u16string_view (&table)[N], std::u16string_view name) {
  return std::find(std::begin(table), std::end(table), name) != std::end(table);
}

using PageStrings::IsSpace;

// Works on single UTF-16 units, so the length stays the same; surrogate halves have no lower case
// and pass through unchanged.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    c = c < 0x80 ? Syntax::TextCase::LowerAscii(c) : static_cast<char16_t>(u_tolower(c));
  }
  return out;
}

std::u16string LineText(std::int32_t line) { return u"Line " + PageStrings::Number(line); }

// Good for one text and one Run, which moves the tree out. It must not be copied or moved, since
// the bottom of stack_ points at its own root_, and the text behind text_ must outlive it.
class Reader {
 public:
  Reader(std::u16string_view text, std::int32_t first_line, bool markdown)
      : text_(text), line_(first_line), markdown_(markdown) {
    root_.Name = u"#root";
    stack_.push_back(&root_);
  }

  PageNodeList Run() {
    const auto size = static_cast<std::int32_t>(text_.size());
    while (pos_ < size) Step();
    // Text still in the buffer becomes the last node. Elements left open need no work, because
    // each was attached to its parent when its start tag was read.
    Flush();
    PageNodeList nodes = std::move(root_.Children);
    WrapDirectives(nodes);
    DedentControlBodies(nodes);
    TidyWhitespace(nodes);
    return nodes;
  }

 private:
  std::int32_t Size() const { return static_cast<std::int32_t>(text_.size()); }
  // Gives 0 past the end, so callers can look ahead without a bounds check of their own.
  char16_t At(std::int32_t i) const { return i < Size() ? text_[static_cast<size_t>(i)] : 0; }

  // Must run exactly once for each consumed stretch, or later nodes and errors report wrong lines.
  void Lines(std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i) {
      if (text_[static_cast<size_t>(i)] == u'\n') ++line_;
    }
  }

  // Appends text[from, to) to the buffer and moves past it.
  void Take(std::int32_t from, std::int32_t to) {
    // The node gets the line where its text began, not the line reached when it is flushed.
    if (buffer_.empty()) buffer_line_ = line_;
    buffer_.append(text_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    Lines(from, to);
    pos_ = to;
  }

  // Has to run before a node is added or the stack changes; otherwise the pending text would land
  // behind that node or in the wrong parent.
  void Flush() {
    if (buffer_.empty()) return;
    auto node = std::make_unique<PageText>();
    node->Line = buffer_line_;
    node->Text = std::move(buffer_);
    buffer_.clear();
    stack_.back()->Children.push_back(std::move(node));
  }

  // Keeps the stretch as a text node of its own marked Raw, apart from the buffered text before
  // and after it.
  void AppendRaw(std::int32_t from, std::int32_t to) {
    Flush();
    auto node = std::make_unique<PageText>();
    node->Line = line_;
    node->Raw = true;
    node->Text =
        std::u16string(text_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    stack_.back()->Children.push_back(std::move(node));
    Lines(from, to);
    pos_ = to;
  }

  // Consumes at least one character on each call that returns, which is what ends the loop in Run.
  void Step() {
    const char16_t c = At(pos_);
    // Markdown code is taken whole, so tags and braces inside it are not read as such. A backtick
    // or tilde that opens no code falls through and starts a plain run.
    if (markdown_ && (c == u'`' || c == u'~')) {
      const std::int32_t end = Syntax::MarkdownCode::EndAt(text_, pos_);
      if (end > pos_) {
        AppendRaw(pos_, end);
        return;
      }
    }
    if (c == u'{') {
      // Both braces are taken together, so the second one is not read as the start of an
      // expression. They stay in the text as written.
      if (At(pos_ + 1) == u'{') {
        Take(pos_, pos_ + 2);
        return;
      }
      // An expression is taken in one piece, so a "<" inside it, as in "{a < b}", never reaches
      // the tag code. Without a closing brace, the opening one alone is taken as text.
      const std::int32_t end = PageTemplate::FindExpressionEnd(text_, pos_ + 1);
      Take(pos_, end >= 0 ? end + 1 : pos_ + 1);
      return;
    }
    if (c != u'<') {
      // A run of plain characters at once.
      std::int32_t end = pos_ + 1;
      while (end < Size()) {
        const char16_t d = At(end);
        if (d == u'<' || d == u'{' || (markdown_ && (d == u'`' || d == u'~'))) break;
        ++end;
      }
      Take(pos_, end);
      return;
    }
    const std::u16string_view rest = text_.substr(static_cast<size_t>(pos_));
    if (rest.starts_with(u"<!--")) {
      const size_t close = text_.find(u"-->", static_cast<size_t>(pos_) + 4);
      const std::int32_t end =
          close == std::u16string_view::npos ? Size() : static_cast<std::int32_t>(close) + 3;
      // A comment opened with three dashes leaves no node, though its lines are still counted; one
      // with two dashes is kept as raw text. Unclosed, either runs to the end of the text.
      if (rest.starts_with(u"<!---")) {
        Flush();
        Lines(pos_, end);
        pos_ = end;
      } else {
        AppendRaw(pos_, end);
      }
      return;
    }
    if (rest.starts_with(u"<!") || rest.starts_with(u"<?")) {
      const size_t close = text_.find(u'>', static_cast<size_t>(pos_));
      AppendRaw(pos_,
                close == std::u16string_view::npos ? Size() : static_cast<std::int32_t>(close) + 1);
      return;
    }
    if (At(pos_ + 1) == u'/' && IsAsciiLetterOrName(At(pos_ + 2))) {
      ClosingTag();
      return;
    }
    if (IsAsciiLetterOrName(At(pos_ + 1)) && StartTag()) return;
    // Reached by a "<" that opens nothing, as in "a < b", and by a start tag the text ends in; the
    // "<" is then plain text.
    Take(pos_, pos_ + 1);
  }

  static bool IsAsciiLetterOrName(char16_t c) {
    // At gives 0 past the end, which must not count as a letter.
    return c != 0 && (IsAsciiLetter(c) || (c >= 0x80 && Syntax::CharClass::IsLetter(c)));
  }

  void ClosingTag() {
    std::int32_t i = pos_ + 2;
    while (i < Size() && PageTemplate::IsNameChar(At(i))) ++i;
    const std::u16string name =
        Lower(text_.substr(static_cast<size_t>(pos_ + 2), static_cast<size_t>(i - pos_ - 2)));
    // Anything between the name and the ">" is skipped.
    const size_t close = text_.find(u'>', static_cast<size_t>(i));
    const std::int32_t end =
        close == std::u16string_view::npos ? Size() : static_cast<std::int32_t>(close) + 1;
    Flush();
    Lines(pos_, end);
    pos_ = end;
    // Looks from the innermost element outwards and stops before index 0, so the root stays. With
    // div and p open, a closing div at index 1 shrinks the stack to the root and closes both. A
    // name that is not open leaves the stack as it is, and the tag disappears.
    for (size_t k = stack_.size(); k-- > 1;) {
      if (stack_[k]->Name == name) {
        stack_.resize(k);
        return;
      }
    }
  }

  [[noreturn]] void Fail(std::int32_t line, const std::u16string& message) {
    throw PageException(LineText(line) + u": " + message);
  }

  void AddAttribute(PageElement& element, PageAttribute attribute, std::int32_t line) {
    // Repeats are an error for the names LiveAttributes knows; other repeated attributes are all
    // kept, in written order.
    if (Syntax::LiveAttributes::Find(attribute.Name) && element.HasAttr(attribute.Name)) {
      Fail(line, u"the attribute '" + attribute.Name + u"' is set more than once.");
    }
    element.Attributes.push_back(std::move(attribute));
  }

  // Reads a start tag at pos_; false (nothing consumed) when the text ends first.
  bool StartTag() {
    // Scanning moves the local i. The position, line, buffer and stack change once the whole tag
    // has been read, so a return of false lets Step treat the "<" as text.
    const std::int32_t start = pos_;
    const std::int32_t line = line_;
    std::int32_t i = pos_ + 1;
    while (i < Size() && PageTemplate::IsNameChar(At(i))) ++i;
    auto element = std::make_unique<PageElement>();
    element->WrittenName = std::u16string(
        text_.substr(static_cast<size_t>(start + 1), static_cast<size_t>(i - start - 1)));
    // Matching of tags uses the lower-cased Name; WrittenName keeps the case of the source.
    element->Name = Lower(element->WrittenName);
    element->Line = line;
    element->Offset = start;
    bool closed = false;

    Syntax::ShorthandCondition::Head head;
    // In the shorthand form the head holds a bare condition. It is stored as if written in a
    // quoted attribute of the name AttributeFor gives, and the attribute loop is skipped.
    const auto shorthand = Syntax::ShorthandCondition::AttributeFor(element->Name);
    if (shorthand && Syntax::ShorthandCondition::Scan(text_, i, head)) {
      if (!head.Closed) return false;
      PageAttribute a;
      a.Name = a.WrittenName = std::u16string(*shorthand);
      a.Value = std::u16string(text_.substr(static_cast<size_t>(head.Start),
                                            static_cast<size_t>(head.End - head.Start)));
      a.Quote = u'"';
      element->Attributes.push_back(std::move(a));
      element->SelfClosing = head.SelfClosing;
      i = head.Next;
      closed = true;
    }
    while (!closed) {
      while (i < Size() && IsSpace(At(i))) ++i;
      if (i >= Size()) return false;
      const char16_t c = At(i);
      if (c == u'>') {
        ++i;
        closed = true;
        break;
      }
      if (c == u'/' && At(i + 1) == u'>') {
        i += 2;
        element->SelfClosing = true;
        closed = true;
        break;
      }
      if (c == u'@') {
        Syntax::LiveAttributeDirective::Reading reading;
        // If no directive can be read here, the "@" falls through and becomes part of an ordinary
        // attribute name.
        if (Syntax::LiveAttributeDirective::TryRead(text_, i, reading)) {
          if (reading.Problem) Fail(line, *reading.Problem);
          PageAttribute a;
          a.Name = reading.Name;
          a.WrittenName = reading.Name;
          if (reading.HasValue) {
            a.Value = std::u16string(text_.substr(static_cast<size_t>(reading.ValueSpan.Start),
                                                  static_cast<size_t>(reading.ValueSpan.Length)));
          }
          a.Quote = reading.Quote;
          a.IsDirective = true;
          AddAttribute(*element, std::move(a), line);
          i = reading.End;
          continue;
        }
      }
      std::int32_t name_end = i;
      while (name_end < Size()) {
        const char16_t d = At(name_end);
        // A slash ends the name only when ">" follows; elsewhere it belongs to the name.
        if (IsSpace(d) || d == u'=' || d == u'>' || (d == u'/' && At(name_end + 1) == u'>')) break;
        ++name_end;
      }
      // Happens on a stray "=" with no name before it. Skipping the character keeps the loop
      // moving.
      if (name_end == i) {
        ++i;
        continue;
      }
      PageAttribute a;
      a.WrittenName =
          std::u16string(text_.substr(static_cast<size_t>(i), static_cast<size_t>(name_end - i)));
      a.Name = Lower(a.WrittenName);
      i = name_end;
      // j looks past white space for an "=". Without one, i stays right behind the name and the
      // attribute has no value.
      std::int32_t j = i;
      while (j < Size() && IsSpace(At(j))) ++j;
      if (At(j) == u'=') {
        ++j;
        while (j < Size() && IsSpace(At(j))) ++j;
        if (j >= Size()) return false;
        const char16_t q = At(j);
        if (q == u'"' || q == u'\'') {
          const size_t close = text_.find(q, static_cast<size_t>(j) + 1);
          // Unlike a tag cut off by the end of the text, a missing closing quote is reported as an
          // error, with the line the tag starts on.
          if (close == std::u16string_view::npos) {
            Fail(line, u"unclosed " + std::u16string(1, q) + u" in attribute '" + a.Name +
                           u"' of <" + element->Name + u">.");
          }
          a.Value = std::u16string(
              text_.substr(static_cast<size_t>(j) + 1, close - static_cast<size_t>(j) - 1));
          a.Quote = q;
          i = static_cast<std::int32_t>(close) + 1;
        } else if (q == u'{' && At(j + 1) != u'{') {
          // The parser, not a search for "}", finds the end, starting behind the brace and an
          // optional "!". The value keeps its braces: with "{a}" at 10 to 12, end is 12 and three
          // characters are copied.
          std::int32_t from = j + 1;
          if (At(from) == u'!') ++from;
          std::int32_t end = -1;
          Syntax::ExpressionParser::ParseEmbedded(text_, from, end);
          if (end < 0) Fail(line, u"'" + a.Name + u"' is missing its closing brace.");
          a.Value = std::u16string(
              text_.substr(static_cast<size_t>(j), static_cast<size_t>(end - j + 1)));
          i = end + 1;
        } else {
          std::int32_t end = j;
          while (end < Size() && !IsSpace(At(end)) && At(end) != u'>') ++end;
          a.Value =
              std::u16string(text_.substr(static_cast<size_t>(j), static_cast<size_t>(end - j)));
          i = end;
        }
      }
      AddAttribute(*element, std::move(a), line);
    }

    // The order matters: pending text goes into the element still open, then the implied end tags
    // are applied, and then the new element is placed under the parent that remains.
    Flush();
    CloseImpliedEnd(element->Name);
    // Taken before the pointer is moved into the parent's list; the element itself stays at its
    // address.
    PageElement& placed = *element;
    stack_.back()->Children.push_back(std::move(element));
    Lines(start, i);
    pos_ = i;
    // A control element that shares a void name is left out here, so it can have content.
    if (In(kVoid, placed.Name) && !PageElementNames::IsControl(placed.Name)) {
      placed.Void = true;
      return true;
    }
    if (placed.SelfClosing) return true;
    // The body is taken unparsed up to the matching end tag in any letter case, so a "<" in a
    // script opens no element. These elements do not go on the stack, as their end tag is consumed
    // here too.
    if (placed.Name == u"script" || placed.Name == u"style" || placed.Name == u"textarea") {
      const size_t body_end =
          Syntax::TextCase::FindIgnoringCase(text_, u"</" + placed.Name, static_cast<size_t>(pos_));
      // Without an end tag, the rest of the text is the body.
      const std::int32_t end =
          body_end == std::u16string_view::npos ? Size() : static_cast<std::int32_t>(body_end);
      if (end > pos_) {
        auto body = std::make_unique<PageText>();
        body->Line = line_;
        body->Raw = placed.Name != u"textarea";
        body->Text = std::u16string(
            text_.substr(static_cast<size_t>(pos_), static_cast<size_t>(end - pos_)));
        placed.Children.push_back(std::move(body));
      }
      Lines(pos_, end);
      pos_ = end;
      if (end < Size()) {
        const size_t close = text_.find(u'>', static_cast<size_t>(end));
        const std::int32_t after =
            close == std::u16string_view::npos ? Size() : static_cast<std::int32_t>(close) + 1;
        Lines(pos_, after);
        pos_ = after;
      }
      return true;
    }
    // From here on new nodes become its children, until ClosingTag or CloseImpliedEnd takes it
    // off.
    stack_.push_back(&placed);
    return true;
  }

  bool TopIs(std::initializer_list<std::u16string_view> names) const {
    // With just the root on the stack the answer is false, so a Pop guarded by this test cannot
    // remove the root.
    if (stack_.size() < 2) return false;
    const std::u16string& top = stack_.back()->Name;
    return std::find(names.begin(), names.end(), top) != names.end();
  }
  void Pop() { stack_.pop_back(); }

  // Applies HTML's optional end tags and looks at the innermost open element first. In a list, a
  // second li closes an li directly on top and becomes its sibling; with an unclosed b in between,
  // it is nested instead.
  void CloseImpliedEnd(const std::u16string& name) {
    if (name == u"dd" || name == u"dt") {
      if (TopIs({u"dd", u"dt"})) Pop();
    } else if (name == u"td" || name == u"th") {
      if (TopIs({u"td", u"th"})) Pop();
    } else if (name == u"li") {
      if (TopIs({u"li"})) Pop();
    } else if (name == u"tr") {
      // With a cell open, the cell goes first and then its row; with just a row open, the row
      // alone.
      if (TopIs({u"td", u"th", u"tr"})) {
        Pop();
        if (TopIs({u"tr"})) Pop();
      }
    } else if (name == u"thead" || name == u"tbody" || name == u"tfoot") {
      // Unwinds up to three levels: from an open td through its tr to the thead or tbody around
      // them.
      if (TopIs({u"td", u"th", u"tr", u"thead", u"tbody"})) {
        Pop();
        if (TopIs({u"tr"})) Pop();
        if (TopIs({u"thead"})) {
          Pop();
        } else if (TopIs({u"tbody"})) {
          Pop();
        }
      }
    } else if (name == u"option") {
      if (TopIs({u"option"})) Pop();
    } else if (name == u"optgroup") {
      if (TopIs({u"option", u"optgroup"})) {
        // Noted before Pop changes the top. An open option is closed together with its optgroup;
        // an optgroup on top is closed alone.
        const bool option = TopIs({u"option"});
        Pop();
        if (option && TopIs({u"optgroup"})) Pop();
      }
    } else if (In(kParagraphClosers, name)) {
      if (TopIs({u"p"})) Pop();
    }
  }

  std::u16string_view text_;
  std::int32_t pos_ = 0;
  // The line of pos_; Lines keeps the two in step.
  std::int32_t line_;
  bool markdown_;
  std::u16string buffer_;
  std::int32_t buffer_line_ = 1;
  PageElement root_;
  // Open elements from the outermost in, with root_ at index 0. The pointers own nothing; each
  // element belongs to its parent's Children.
  std::vector<PageElement*> stack_;
};

}  // namespace

PageNodeList PageTemplate::Parse(std::u16string_view text, std::int32_t first_line, bool markdown) {
  return Reader(text, first_line, markdown).Run();
}

bool PageTemplate::OwnLine(std::u16string_view name) {
  return PageElementNames::Flags(name) & PageElementNames::kOwnLine;
}

bool PageTemplate::IsNameChar(char16_t c) {
  if (c < 0x80) {
    return IsAsciiLetter(c) || Syntax::CharClass::IsAsciiDigit(c) || c == u'-' || c == u':' ||
           c == u'_' || c == u'.';
  }
  return Syntax::CharClass::IsLetter(c) || Syntax::CharClass::IsDigit(c);
}

// start lies just behind the opening brace; the result is the index of the matching brace, or -1
// when this is no expression. In "{a{b}c}" from 1, the brace at 4 brings depth back to 0 and the
// one at 6 is returned.
std::int32_t PageTemplate::FindExpressionEnd(std::u16string_view text, std::int32_t start) {
  std::int32_t depth = 0;
  char16_t quote = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = start; i < size; ++i) {
    const char16_t c = text[static_cast<size_t>(i)];
    if (quote) {
      // The escaped character is skipped, so an escaped quote does not end the string.
      if (Syntax::Quotes::IsEscape(text, i, size, quote)) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      } else if (c == u'\n') {
        // A string does not cross a line break, so an apostrophe in prose after a stray brace
        // cannot swallow the lines that follow.
        return -1;
      }
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      if (depth == 0) return i;
      --depth;
    } else if (c == u'<' && depth == 0 && i + 1 < size) {
      const char16_t n = text[static_cast<size_t>(i) + 1];
      // Outside nested braces, "<" directly before a letter or slash is taken as a tag, so the
      // brace was plain text. "a < b" with a space passes.
      if (n == u'/' || IsAsciiLetter(n) || (n >= 0x80 && Syntax::CharClass::IsLetter(n))) return -1;
    }
  }
  return -1;
}

}  // namespace Wendril::Web
