// The passes that run after a template is read: the "@if"/"@each" rewrite,
// the dedenting of control bodies and the white-space tidying around
// control elements that stand on lines of their own.
#include <algorithm>
#include <string>
#include <vector>

#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Web/Pages/PageElementNames.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageStrings.h"
#include "Wendril.Web/Pages/PageTemplate.h"

namespace Wendril::Web {

namespace {

using PageStrings::IsBlank;

// Gives null for a null pointer or for another kind of node, so callers can pass in whatever a
// list holds. The static_cast relies on IsText telling the real type.
PageText* MutableText(PageNode* node) {
  return node && node->IsText() ? static_cast<PageText*>(node) : nullptr;
}
PageElement* MutableElement(PageNode* node) {
  return node && node->IsElement() ? static_cast<PageElement*>(node) : nullptr;
}
// Raw texts come back as null here, which keeps them out of the passes below: they are neither
// measured, dedented nor trimmed.
PageText* PlainText(PageNode* node) {
  PageText* text = MutableText(node);
  return text && !text->Raw ? text : nullptr;
}

bool IsVerbatim(std::u16string_view name) {
  return name == u"script" || name == u"style" || name == u"textarea" || name == u"pre";
}

// The line and offset are copied from the element to be enclosed, so a control element made from a
// directive still points at the source of the element that carried it.
std::unique_ptr<PageElement> Wrapper(const PageElement& around, std::u16string name) {
  auto element = std::make_unique<PageElement>();
  element->Name = name;
  element->WrittenName = std::move(name);
  element->Line = around.Line;
  element->Offset = around.Offset;
  return element;
}

void AddPlain(PageElement& element, std::u16string name, std::u16string value) {
  PageAttribute a;
  a.Name = name;
  a.WrittenName = std::move(name);
  a.Value = std::move(value);
  a.Quote = u'"';
  element.Attributes.push_back(std::move(a));
}

// Takes the directive attribute out; its value, when it had one.
std::optional<std::u16string> TakeDirective(PageElement& element, std::u16string_view name) {
  // A directive written without a value is not taken and stays among the attributes. The value is
  // copied out before the erase, which destroys the attribute it lives in.
  for (auto it = element.Attributes.begin(); it != element.Attributes.end(); ++it) {
    if (it->IsDirective && it->Name == name && it->Value) {
      std::optional<std::u16string> value = it->Value;
      element.Attributes.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

std::u16string Slice(const std::u16string& text, Syntax::TextSpan span) {
  return text.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length));
}

// Gives 0 when there is no line feed, so the whole text counts as its last line. For "ab\n  " it
// gives 3, the start of the two spaces.
size_t LastLineStart(const std::u16string& text) {
  const size_t nl = text.rfind(u'\n');
  return nl == std::u16string::npos ? 0 : nl + 1;
}

// Counts a tab as one, the same as a space, which matches how RemoveIndent takes characters away.
std::int32_t Indent(std::u16string_view line) {
  std::int32_t n = 0;
  while (static_cast<size_t>(n) < line.size() && (line[n] == u' ' || line[n] == u'\t')) ++n;
  return n;
}

// Drops the first line (through its line feed) when it is blank.
void DropBlankFirstLine(PageText& text) {
  const size_t nl = text.Text.find(u'\n');
  if (nl != std::u16string::npos && IsBlank(std::u16string_view(text.Text).substr(0, nl))) {
    text.Text.erase(0, nl + 1);
  }
}

}  // namespace

// Works from the inside out: the children are rewritten before the element itself is wrapped. With
// both directives on one element, the "if" is built first and the "for" goes around it, so the
// test sits inside the loop and can differ for each item.
void WrapDirectives(PageNodeList& nodes) {
  for (auto& node : nodes) {
    PageElement* element = MutableElement(node.get());
    if (!element) continue;
    WrapDirectives(element->Children);
    std::optional<std::u16string> test = TakeDirective(*element, u"if");
    std::optional<std::u16string> each = TakeDirective(*element, u"each");
    // Ownership moves to the local pointer, but the node itself stays where it is in memory, so
    // `element` can still be read while the wrappers are built around it.
    std::unique_ptr<PageNode> placed = std::move(node);
    if (test) {
      auto wrapper = Wrapper(*element, u"if");
      AddPlain(*wrapper, u"test", *test);
      wrapper->Children.push_back(std::move(placed));
      placed = std::move(wrapper);
    }
    if (each) {
      Syntax::ElementDirectives::EachReading reading = Syntax::ElementDirectives::ReadEach(*each);
      if (!reading.Problems.empty()) {
        throw PageException(u"Line " + PageStrings::Number(element->Line) + u": " +
                            reading.Problems.front().Message);
      }
      auto wrapper = Wrapper(*element, u"for");
      // The spans index into the directive's own value. Without a name for the loop variable the
      // wrapper falls back to "item".
      AddPlain(*wrapper, u"each", reading.AsSpan ? Slice(*each, *reading.AsSpan) : u"item");
      AddPlain(*wrapper, u"in", Slice(*each, reading.ListSpan));
      if (reading.AtSpan) AddPlain(*wrapper, u"at", Slice(*each, *reading.AtSpan));
      wrapper->Children.push_back(std::move(placed));
      placed = std::move(wrapper);
    }
    node = std::move(placed);
  }
}

void PageTemplate::Texts(PageNodeList& nodes, const TextVisit& visit) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (PageText* text = PlainText(nodes[i].get())) {
      // Only the next node in the same list counts. A text at the end of its parent gets false,
      // even when an element follows the parent.
      visit(*text, i + 1 < nodes.size() && nodes[i + 1]->IsElement());
    } else if (PageElement* element = MutableElement(nodes[i].get())) {
      if (!IsVerbatim(element->Name)) Texts(element->Children, visit);
    }
  }
}

// Measures only what follows a line feed, since the start of a text continues a line begun
// elsewhere. Gives 0 when no line counts.
std::int32_t PageTemplate::MinLineIndent(PageNodeList& nodes) {
  std::int32_t least = -1;
  Texts(nodes, [&](PageText& text, bool followed_by_element) {
    std::u16string_view all = text.Text;
    size_t at = all.find(u'\n');
    while (at != std::u16string_view::npos) {
      const size_t start = at + 1;
      const size_t next = all.find(u'\n', start);
      const bool last = next == std::u16string_view::npos;
      const std::u16string_view line =
          all.substr(start, last ? std::u16string_view::npos : next - start);
      // A blank last line counts only when an element follows, because it is then that element's
      // indentation; otherwise it merely leads up to a closing tag. For "\n    a\n  " before an
      // element, the lines give 4 and 2, so the least is 2.
      if (!IsBlank(line) || (last && followed_by_element)) {
        const std::int32_t n = Indent(line);
        least = least < 0 ? n : std::min(least, n);
      }
      at = next;
    }
  });
  return least < 0 ? 0 : least;
}

void PageTemplate::RemoveIndent(PageNodeList& nodes, std::int32_t count) {
  Texts(nodes, [&](PageText& text, bool) {
    std::u16string out;
    out.reserve(text.Text.size());
    size_t i = 0;
    const std::u16string& t = text.Text;
    while (i < t.size()) {
      out.push_back(t[i]);
      if (t[i++] != u'\n') continue;
      std::int32_t removed = 0;
      // Takes at most `count` characters and stops at the first other one, so shallower lines lose
      // just what they have. With a count of 2, "\n    a\n b" becomes "\n  a\nb".
      while (removed < count && i < t.size() && (t[i] == u' ' || t[i] == u'\t')) {
        ++i;
        ++removed;
      }
    }
    text.Text = std::move(out);
  });
}

void DedentControlBodies(PageNodeList& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    PageElement* element = MutableElement(nodes[i].get());
    if (!element) continue;
    // Inner bodies are dedented first, so the measurement below sees their final indentation.
    DedentControlBodies(element->Children);
    if (i == 0 || !(PageElementNames::Flags(element->Name) & PageElementNames::kDedentBody))
      continue;
    PageText* before = PlainText(nodes[i - 1].get());
    if (!before || before->Text.find(u'\n') == std::u16string::npos) continue;
    // The white space before the tag on its own line is the indentation the body is brought back
    // to. If other text shares that line, the body is left alone.
    const std::u16string_view own =
        std::u16string_view(before->Text).substr(LastLineStart(before->Text));
    if (!IsBlank(own) || element->Children.empty()) continue;
    PageText* first = PlainText(element->Children.front().get());
    if (!first) continue;
    const size_t nl = first->Text.find(u'\n');
    if (nl == std::u16string::npos || !IsBlank(std::u16string_view(first->Text).substr(0, nl)))
      continue;
    const std::int32_t least = PageTemplate::MinLineIndent(element->Children);
    const auto own_length = static_cast<std::int32_t>(own.size());
    // With the tag at 2 and body lines at 4 and 6, the least is 4, so 2 is removed and the lines
    // end up at 2 and 4. Nested texts shift with them, keeping their relative depth.
    if (least > own_length) PageTemplate::RemoveIndent(element->Children, least - own_length);
  }
}

void TidyWhitespace(PageNodeList& nodes) {
  // An index past the end gives false, so callers need no bounds check for neighbours.
  auto own_line = [&](size_t i) {
    const PageElement* e = i < nodes.size() ? AsElement(nodes[i].get()) : nullptr;
    return e && PageTemplate::OwnLine(e->Name);
  };
  std::vector<bool> alone(nodes.size(), false);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!own_line(i)) continue;
    if (i == 0) {
      alone[i] = true;
      continue;
    }
    const PageText* before = PlainText(nodes[i - 1].get());
    // The line must be blank up to the tag. Without a line feed in the text, that is accepted only
    // when the text opens the list, as otherwise an earlier node could share the line.
    if (before && IsBlank(std::u16string_view(before->Text).substr(LastLineStart(before->Text))) &&
        (before->Text.find(u'\n') != std::u16string::npos || i - 1 == 0)) {
      alone[i] = true;
    }
  }
  for (size_t i = 1; i + 1 < nodes.size(); ++i) {
    PageText* text = PlainText(nodes[i].get());
    if (text && own_line(i - 1) && own_line(i + 1) &&
        text->Text.find(u'\n') != std::u16string::npos && IsBlank(text->Text)) {
      text->Text.clear();
      alone[i + 1] = true;
    }
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    PageElement* element = MutableElement(nodes[i].get());
    if (!element) continue;
    TidyWhitespace(element->Children);
    if (!own_line(i)) continue;
    if (!element->Children.empty()) {
      if (PageText* first = PlainText(element->Children.front().get())) DropBlankFirstLine(*first);
      if (PageText* last = PlainText(element->Children.back().get())) {
        const size_t nl = last->Text.rfind(u'\n');
        // Drops the indentation of the closing tag but keeps the line feed before it, which still
        // ends the body's last line.
        if (nl != std::u16string::npos && IsBlank(std::u16string_view(last->Text).substr(nl + 1))) {
          last->Text.erase(nl + 1);
        }
      }
    }
    if (!alone[i]) continue;
    if (i > 0) {
      if (PageText* before = PlainText(nodes[i - 1].get()))
        before->Text.erase(LastLineStart(before->Text));
    }
    if (i + 1 < nodes.size()) {
      if (PageText* after = PlainText(nodes[i + 1].get())) {
        DropBlankFirstLine(*after);
        if (IsBlank(after->Text) && i + 2 < nodes.size()) {
          const PageElement* next = AsElement(nodes[i + 2].get());
          // Set ahead of the loop, which reaches that element two steps later and then tidies
          // around it too.
          if (next && PageElementNames::IsControl(next->Name)) alone[i + 2] = true;
        }
      }
    }
  }
}

}  // namespace Wendril::Web
