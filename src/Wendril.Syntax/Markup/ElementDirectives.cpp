#include "Wendril.Syntax/Markup/ElementDirectives.h"

#include <string>

#include <unicode/uchar.h>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

namespace {

bool IsLetterCategory(char16_t c) {
  int8_t t = u_charType(c);
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER ||
         t == U_MODIFIER_LETTER || t == U_OTHER_LETTER;
}

bool IsItemName(std::u16string_view name) {
  if (name.empty()) return false;
  if (!(IsLetterCategory(name[0]) || name[0] == u'_')) return false;
  for (char16_t c : name) {
    if (!(IsLetterCategory(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER || c == u'_')) {
      return false;
    }
  }
  return true;
}

TextSpan SpanOf(ElementDirectives::Range r) { return TextSpan{r.first, r.second - r.first}; }

std::unique_ptr<MarkupElement> Wrapper(std::u16string_view name, const MarkupAttribute& directive,
                                       const MarkupElement& tagged) {
  auto w = std::make_unique<MarkupElement>();
  w->Name = std::u16string(name);
  w->NameSpan = directive.NameSpan;
  w->Span = tagged.Span;
  w->ContentSpan = tagged.Span;
  w->StartTagSpan = directive.Span;
  w->IsStartTagClosed = true;
  w->IsDirectiveWrapper = true;
  return w;
}

void AddAttribute(MarkupElement& owner, std::u16string_view name, DecodedText value,
                  const MarkupAttribute& directive) {
  MarkupAttribute a;
  a.Name = std::u16string(name);
  a.Value = std::move(value);
  a.Owner = &owner;
  a.Quote = u'"';
  a.NameSpan = directive.NameSpan;
  a.Span = directive.Span;
  owner.Attributes.push_back(std::move(a));
}

std::optional<MarkupAttribute> TakeDirective(MarkupElement& e, std::u16string_view name) {
  for (auto it = e.Attributes.begin(); it != e.Attributes.end(); ++it) {
    if (it->IsLive && it->Name == name && it->Value) {
      MarkupAttribute taken = std::move(*it);
      e.Attributes.erase(it);
      return taken;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ElementDirectives::Range> ElementDirectives::Split(std::u16string_view text) {
  // Directive values have no escapes in their quotes, and a stray closing
  // bracket takes the depth below 0.
  constexpr TopLevel::Rules kRules{.Escapes = false, .NeverBelowZero = false};
  std::vector<Range> parts;
  for (const TopLevel::Part& part : TopLevel::Parts(text, u',', kRules)) {
    parts.emplace_back(part.Start, part.Start + static_cast<int32_t>(part.Text.size()));
  }
  return parts;
}

ElementDirectives::Range ElementDirectives::Trim(std::u16string_view text, Range r) {
  while (r.first < r.second && CharClass::IsWhiteSpace(text[r.first])) ++r.first;
  while (r.second > r.first && CharClass::IsWhiteSpace(text[r.second - 1])) --r.second;
  return r;
}

DecodedText ElementDirectives::Slice(const DecodedText& decoded, TextSpan span) {
  auto length = static_cast<int32_t>(decoded.Value().size());
  int32_t start = std::clamp(span.Start, 0, length);
  int32_t end = std::clamp(span.Start + span.Length, start, length);
  std::vector<int32_t> offsets;
  offsets.reserve(end - start + 1);
  for (int32_t i = start; i <= end; ++i) offsets.push_back(decoded.ToSource(i));
  return DecodedText(std::u16string(decoded.Value().substr(start, end - start)),
                     std::move(offsets));
}

ElementDirectives::EachReading ElementDirectives::ReadEach(std::u16string_view text) {
  EachReading reading;
  std::vector<Range> parts = Split(text);
  Range list = Trim(text, parts[0]);
  reading.ListSpan = SpanOf(list);
  bool list_empty = list.first == list.second;
  if (list_empty) {
    reading.Problems.push_back(
        {u"@each needs a list and a name for each item, such as @each($tasks, as: task).",
         TextSpan{0, static_cast<int32_t>(text.size())}});
  }
  for (size_t p = 1; p < parts.size(); ++p) {
    Range part = Trim(text, parts[p]);
    TextSpan part_span = SpanOf(part);
    std::u16string_view body = text.substr(part.first, part.second - part.first);
    size_t colon = body.find(u':');
    std::u16string_view name;
    Range value{part.second, part.second};
    if (colon != std::u16string_view::npos) {
      Range name_range = Trim(text, {part.first, part.first + static_cast<int32_t>(colon)});
      name = text.substr(name_range.first, name_range.second - name_range.first);
      value = Trim(text, {part.first + static_cast<int32_t>(colon) + 1, part.second});
    }
    if (name == u"as" || name == u"at") {
      int32_t name_start = value.first;
      while (name_start < value.second && text[name_start] == u'$') ++name_start;
      std::u16string_view name_text = text.substr(name_start, value.second - name_start);
      int32_t span_start =
          value.first < value.second && text[value.first] == u'$' ? value.first + 1 : value.first;
      TextSpan value_span{span_start, value.second - span_start};
      std::optional<TextSpan>& slot = name == u"as" ? reading.AsSpan : reading.AtSpan;
      if (IsItemName(name_text)) {
        if (slot) {
          reading.Problems.push_back({std::u16string(name) + u": is given twice.", part_span});
        } else {
          slot = value_span;
        }
      } else {
        std::u16string example = name == u"as" ? u"task" : u"i";
        reading.Problems.push_back({std::u16string(name) + u": takes a name, such as " +
                                        std::u16string(name) + u": " + example + u".",
                                    part_span});
      }
    } else {
      reading.Problems.push_back(
          {u"@each takes the list, then as: for each item's name and at: for its position, "
           u"such as @each($tasks, as: task, at: i).",
           part_span});
    }
  }
  if (!reading.AsSpan && !list_empty) {
    reading.Problems.push_back(
        {u"@each needs as: with a name for each item, such as @each($tasks, as: task).",
         reading.ListSpan});
  }
  return reading;
}

namespace {

// Rewrites one element whose children are done: its "@if" / "@each" become
// wrappers that take its place in `slot`.
void WrapOne(std::unique_ptr<MarkupNode>& slot, MarkupElement& element, MarkupElement* parent,
             const ElementDirectives::Report& report) {
  std::optional<MarkupAttribute> if_directive = TakeDirective(element, u"if");
  std::optional<MarkupAttribute> each_directive = TakeDirective(element, u"each");
  if (!if_directive && !each_directive) return;

  std::unique_ptr<MarkupNode> outer = std::move(slot);
  if (if_directive) {
    auto wrapper = Wrapper(u"if", *if_directive, element);
    AddAttribute(*wrapper, u"test", *if_directive->Value, *if_directive);
    outer->Parent = wrapper.get();
    wrapper->Children.push_back(std::move(outer));
    outer = std::move(wrapper);
  }
  if (each_directive) {
    const DecodedText& value = *each_directive->Value;
    ElementDirectives::EachReading reading = ElementDirectives::ReadEach(value.Value());
    for (const DirectiveProblem& problem : reading.Problems) {
      report(value.ToSource(problem.Span), problem.Message);
    }
    auto wrapper = Wrapper(u"for", *each_directive, element);
    if (reading.AsSpan) {
      AddAttribute(*wrapper, u"each", ElementDirectives::Slice(value, *reading.AsSpan),
                   *each_directive);
    }
    AddAttribute(*wrapper, u"in", ElementDirectives::Slice(value, reading.ListSpan),
                 *each_directive);
    if (reading.AtSpan) {
      AddAttribute(*wrapper, u"at", ElementDirectives::Slice(value, *reading.AtSpan),
                   *each_directive);
    }
    outer->Parent = wrapper.get();
    wrapper->Children.push_back(std::move(outer));
    outer = std::move(wrapper);
  }
  outer->Parent = parent;
  slot = std::move(outer);
}

}  // namespace

void ElementDirectives::Wrap(MarkupNodeList& nodes, MarkupElement* parent, const Report& report) {
  // An explicit stack instead of recursion: inner tags are rewritten before
  // outer ones, at any depth of nesting.
  struct Frame {
    MarkupNodeList* nodes;
    MarkupElement* parent;
    size_t index;
    bool children_done;
  };
  std::vector<Frame> stack;
  stack.push_back({&nodes, parent, 0, false});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.index >= frame.nodes->size()) {
      stack.pop_back();
      continue;
    }
    std::unique_ptr<MarkupNode>& slot = (*frame.nodes)[frame.index];
    MarkupElement* element = AsElement(slot.get());
    if (!element) {
      ++frame.index;
      continue;
    }
    if (!frame.children_done) {
      frame.children_done = true;
      stack.push_back({&element->Children, element, 0, false});
      continue;
    }
    frame.children_done = false;
    ++frame.index;
    WrapOne(slot, *element, frame.parent, report);
  }
}

}  // namespace Wendril::Syntax
