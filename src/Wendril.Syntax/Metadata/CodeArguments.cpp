/*
 * Rewrites arguments written in code syntax into the attribute text that the markup form would
 * hold, guided by the kind of the attribute. Normalise walks the elements, Rewrite picks Quoted or
 * Bare by the quotes used, and the result goes back into the attribute with its flags. Each
 * rewrite also builds a new offset list, one offset per character and one for the end, so
 * positions still point into the source. The rest answers questions about attribute kinds,
 * function names and flag words, and words one message.
 */
#include "Wendril.Syntax/Metadata/CodeArguments.h"

#include <algorithm>
#include <vector>

#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

namespace {

bool IsListKind(AttributeKind kind) {
  return kind == AttributeKind::Expressions || kind == AttributeKind::DeclareVariables ||
         kind == AttributeKind::Parameters || kind == AttributeKind::Functions ||
         kind == AttributeKind::BaseTypes || kind == AttributeKind::Fields;
}

// Whether the bracket or quote at `open` closes exactly at `last`: quoted runs
// are skipped, brackets of every kind change the depth.
bool ClosesAtEnd(std::u16string_view text, size_t open, size_t last) {
  // The text is cut off or limited just past `last`, so blanks after the closing mark don't
  // matter. `[a], [b]` fails, because its first bracket closes early.
  char16_t first = text[open];
  if (first == u'\'' || first == u'"') {
    int32_t close = Quotes::Close(text, static_cast<int32_t>(open), static_cast<int32_t>(last + 1));
    return close == static_cast<int32_t>(last);
  }
  return TopLevel::MatchingClose(text.substr(0, last + 1), static_cast<int32_t>(open), false) ==
         static_cast<int32_t>(last);
}

struct Trimmed {
  size_t start, end;  // [start, end)
  bool Empty() const { return start >= end; }
};

// Gives indexes and not a view, because Cut and Wrap need them to look up offsets.
Trimmed TrimRange(std::u16string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && CharClass::IsWhiteSpace(text[a])) ++a;
  while (b > a && CharClass::IsWhiteSpace(text[b - 1])) --b;
  return {a, b};
}

// The characters [from, to) with their offsets; the end takes the offset
// after the last character.
DecodedText Cut(const DecodedText& value, size_t from, size_t to) {
  // Cutting the brackets from `[a, b]` at offset 10 leaves `a, b` with offsets 11 to 14 and the
  // end at 15.
  std::vector<int32_t> offsets;
  offsets.reserve(to - from + 1);
  for (size_t i = from; i < to; ++i) offsets.push_back(value.OffsetAt(i));
  offsets.push_back(to > from ? value.OffsetAt(to - 1) + 1 : value.OffsetAt(from));
  return DecodedText(std::u16string(value.Value().substr(from, to - from)), std::move(offsets));
}

// "{" + the characters [from, to) + "}": the brace takes the first
// character's offset, the closing brace and the end the offset after the last.
DecodedText Wrap(const DecodedText& value, size_t from, size_t to) {
  std::u16string text = u"{";
  text.append(value.Value(), from, to - from);
  text += u'}';
  // `$a` at offsets 5 and 6 becomes `{$a}` with offsets 5, 5, 6, 7, 7: four characters and the
  // end.
  std::vector<int32_t> offsets;
  offsets.reserve(to - from + 3);
  offsets.push_back(value.OffsetAt(from));
  for (size_t i = from; i < to; ++i) offsets.push_back(value.OffsetAt(i));
  int32_t after = to > from ? value.OffsetAt(to - 1) + 1 : value.OffsetAt(from);
  offsets.push_back(after);
  offsets.push_back(after);
  return DecodedText(std::move(text), std::move(offsets));
}

// Single-quoted template text with one of these characters isn't unquoted by Bare; it keeps its
// quotes and is tried as code instead.
bool HoldsKeepCharacter(std::u16string_view text) {
  for (char16_t c : text)
    if (c == u'{' || c == u'}' || c == u'$' || c == u'\\' || c == u'\n' || c == u'\r') return true;
  return false;
}

bool IsCode(std::u16string_view value) {
  if (value.empty()) return false;
  char16_t c = value[0];
  bool starts = false;
  // A letter or "_" must follow the sign, so `$5` stays text.
  if (c == u'$' || c == u'@')
    starts = value.size() > 1 && (CharClass::IsLetter(value[1]) || value[1] == u'_');
  else
    starts = c == u'\'' || c == u'(' || c == u'[' || c == u'`';
  if (!starts) return false;
  // The first character is only a hint: text such as `(` that doesn't parse without errors stays
  // text.
  return ExpressionParser::ParseExpression(value).Errors.empty();
}

// Dots may follow the first character, as in `shop.total`.
bool IsFunctionName(std::u16string_view name) {
  if (name.empty() || !(CharClass::IsLetter(name[0]) || name[0] == u'_')) return false;
  for (char16_t c : name)
    if (!CharClass::IsLetter(c) && !CharClass::IsAsciiDigit(c) && c != u'_' && c != u'.')
      return false;
  return true;
}

}  // namespace

void CodeArguments::Normalise(MarkupDocument& document, const Lookup& lookup) {
  if (document.Syntax != SourceSyntax::Code) return;
  Normalise(document, document.DescendantElements(), lookup);
}

void CodeArguments::Normalise(const MarkupDocument& document,
                              std::span<MarkupElement* const> elements, const Lookup& lookup) {
  if (document.Syntax != SourceSyntax::Code) return;
  // Most elements hold no argument left to rewrite: their description is not asked for.
  auto waiting = [](const MarkupAttribute& attribute) {
    return attribute.IsArgument && !attribute.IsNormalised && attribute.Value;
  };
  for (MarkupElement* element : elements) {
    if (std::none_of(element->Attributes.begin(), element->Attributes.end(), waiting)) continue;
    // With no lookup or no description, each argument of the element is handled as template text.
    Normalise(*element, lookup ? lookup(ElementInfo::BareName(element->Name)) : nullptr);
  }
}

void CodeArguments::Normalise(MarkupElement& element, const ElementInfo* description) {
  for (MarkupAttribute& attribute : element.Attributes) {
    // Skipping finished arguments makes a second run harmless: a value such as `[[a]]` would
    // otherwise lose one more pair of brackets each time.
    if (!attribute.IsArgument || attribute.IsNormalised || !attribute.Value) continue;
    CodeArgumentValue value =
        Rewrite(attribute.Name, *attribute.Value, attribute.Quote == u'"',
                description ? description->GetAttribute(attribute.Name) : nullptr);
    attribute.Value = std::move(value.Value);
    attribute.IsLiteral = value.Literal;
    attribute.IsCode = value.Code;
    // An earlier problem stays unless the rewrite found one of its own.
    if (value.Problem) attribute.Problem = std::move(value.Problem);
    attribute.IsNormalised = true;
  }
}

CodeArgumentValue CodeArguments::Rewrite(std::u16string_view name, const DecodedText& value,
                                         bool double_quoted, const AttributeInfo* attribute) {
  AttributeKind kind = attribute ? attribute->Kind : AttributeKind::TemplateText;
  return double_quoted ? Quoted(name, value, kind) : Bare(value, kind, attribute);
}

CodeArgumentValue CodeArguments::Quoted(std::u16string_view name, const DecodedText& value,
                                        AttributeKind kind) {
  CodeArgumentValue out;
  out.Value = value;
  std::u16string_view text = value.Value();
  // The expression parser has to see a string, so the quotes come back and the content is escaped:
  // `say "hi"` becomes `"say \"hi\""`.
  if (kind == AttributeKind::Expression || kind == AttributeKind::Expressions) {
    std::u16string literal = u"\"";
    std::vector<int32_t> offsets;
    // The opening quote sits one before the first character; the clamp keeps the offset from going
    // below 0.
    offsets.push_back(std::max(0, value.OffsetAt(0) - 1));
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      bool escape = c == u'"';
      // A backslash is doubled only at the end or before a quote or another backslash, where it
      // would change how the next character or the closing quote reads. One before any other
      // character, as in `\n`, is copied alone.
      if (c == u'\\') escape = i + 1 == text.size() || text[i + 1] == u'"' || text[i + 1] == u'\\';
      if (escape) {
        literal += u'\\';
        // An added backslash shares the offset of the character it escapes, which keeps the two
        // lists in step.
        offsets.push_back(value.OffsetAt(i));
      }
      literal += c;
      offsets.push_back(value.OffsetAt(i));
    }
    int32_t end = value.OffsetAt(text.size());
    literal += u'"';
    // The closing quote and then the end: `ab` at 4 and 5 gives `"ab"` the offsets 3, 4, 5, 6, 7.
    offsets.push_back(end);
    offsets.push_back(end + 1);
    out.Value = DecodedText(std::move(literal), std::move(offsets));
    out.Literal = true;
    return out;
  }
  // The value is kept as it was and only a problem is added. For `do` with the text `run()` the
  // message suggests `do: { run() }`.
  if (kind == AttributeKind::Statements) {
    Trimmed t = TrimRange(text);
    std::u16string n(name);
    std::u16string problem = n;
    problem += u" takes statements, written in braces: ";
    problem += n;
    problem += u": { ";
    problem.append(text, t.start, t.end - t.start);
    problem += u" }. Double quotes always make a string.";
    out.Problem = std::move(problem);
  }
  return out;
}

CodeArgumentValue CodeArguments::Bare(const DecodedText& value, AttributeKind kind,
                                      const AttributeInfo* attribute) {
  CodeArgumentValue out;
  out.Value = value;
  std::u16string_view text = value.Value();
  Trimmed t = TrimRange(text);
  // A blank value is returned untouched, which front and back below depend on.
  if (t.Empty()) return out;
  std::u16string_view trimmed = std::u16string_view(text).substr(t.start, t.end - t.start);
  char16_t first = trimmed.front(), last = trimmed.back();
  // Comes before the kind tests, so a name list keeps its brackets whatever its kind.
  if (attribute && attribute->IsNameList()) return out;
  if (kind == AttributeKind::Statements) {
    // `{ a } { b }` also starts and ends with braces, but the first pair closes early, so nothing
    // is cut.
    if (first == u'{' && last == u'}' && ClosesAtEnd(text, t.start, t.end - 1))
      out.Value = Cut(value, t.start + 1, t.end - 1);
    return out;
  }
  if (IsListKind(kind)) {
    // The list loses its outer brackets, and `[a], [b]` stays whole.
    if (first == u'[' && last == u']' && ClosesAtEnd(text, t.start, t.end - 1))
      out.Value = Cut(value, t.start + 1, t.end - 1);
    return out;
  }
  if (kind == AttributeKind::Bool) {
    // A flag word stays as written and a braced value isn't braced twice; anything else, such as
    // `$open`, becomes `{$open}`.
    if (!IsBoolWord(trimmed) && first != u'{') out.Value = Wrap(value, t.start, t.end);
    return out;
  }
  if (kind == AttributeKind::Expression) return out;
  // At least two characters, or a lone quote would be taken for both ends. `'a' + 'b'` fails the
  // close test, since its first quote closes early.
  if (first == u'\'' && trimmed.size() >= 2 && ClosesAtEnd(text, t.start, t.end - 1)) {
    std::u16string_view inner = trimmed.substr(1, trimmed.size() - 2);
    // Other kinds that get this far lose the quotes whatever is inside. Template text such as
    // `'costs $5'` keeps them and falls through to the code test.
    if (kind != AttributeKind::TemplateText || !HoldsKeepCharacter(inner)) {
      out.Value = Cut(value, t.start + 1, t.end - 1);
      out.Literal = true;
      return out;
    }
  }
  if (kind == AttributeKind::TemplateText && IsCode(trimmed)) {
    // Braces mark the code inside template text: `$name` becomes `{$name}`. Text that isn't code
    // is returned as written.
    out.Value = Wrap(value, t.start, t.end);
    out.Code = true;
    out.Literal = first == u'\'' || first == u'`';
  }
  return out;
}

bool CodeArguments::IsText(AttributeKind kind) {
  return kind == AttributeKind::TemplateText || kind == AttributeKind::Path ||
         kind == AttributeKind::Selector || kind == AttributeKind::String;
}

bool CodeArguments::IsList(AttributeKind kind, const AttributeInfo* attribute) {
  // Wider than the list kinds, so a true answer doesn't mean that Bare cuts the brackets: it
  // leaves name lists alone.
  return IsListKind(kind) || (attribute && attribute->IsNameList());
}

bool CodeArguments::TakesFunctions(std::u16string_view element, const AttributeInfo* attribute) {
  if (!attribute) return false;
  if (attribute->Kind == AttributeKind::Function) return true;
  // A list of functions counts only when the attribute has no options of its own and the element
  // isn't `import`.
  return attribute->Kind == AttributeKind::Functions && attribute->Options().empty() &&
         element != u"import";
}

std::u16string CodeArguments::FunctionNames(std::u16string_view text, bool code_form) {
  // All or nothing: if there are no names, or one of them can't be a function name, the text comes
  // back unchanged. Leading "@" signs are dropped first and added again only for the code form.
  std::vector<std::u16string> names = NameList::Names(text);
  if (names.empty()) return std::u16string(text);
  for (std::u16string& name : names) {
    size_t ats = 0;
    while (ats < name.size() && name[ats] == u'@') ++ats;
    name.erase(0, ats);
    if (!IsFunctionName(name)) return std::u16string(text);
  }
  std::u16string out;
  // For the names `save` and `load` this gives `save, load`, and the code form below gives
  // `[@save, @load]`.
  if (!code_form) {
    for (const std::u16string& name : names) {
      if (!out.empty()) out += u", ";
      out += name;
    }
    return out;
  }
  // A single name becomes `@save`, unless it was written as an array, which keeps its brackets:
  // `[@save]`.
  if (names.size() == 1 && !NameList::IsArray(text)) {
    out.push_back(u'@');
    out += names[0];
    return out;
  }
  out.push_back(u'[');
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.append(u", ");
    out.push_back(u'@');
    out += names[i];
  }
  out.push_back(u']');
  return out;
}

bool CodeArguments::IsBoolWord(std::u16string_view word) {
  if (word.empty()) return false;
  // Capitals are refused before FlagText is asked, so for a Bool attribute Bare puts `True` in
  // braces as an expression.
  for (char16_t c : word)
    if (c >= u'A' && c <= u'Z') return false;
  for (char16_t c : word)
    if (c > 127 && CharClass::IsUpper(c)) return false;
  return FlagText::Read(word).has_value();
}

// The attribute that an argument without a name fills; only `expect` has one.
std::optional<std::u16string> CodeArguments::Positional(std::u16string_view element) {
  if (ElementInfo::BareName(element) == u"expect") return u"value";
  return std::nullopt;
}

// Builds the same advice twice, once in element syntax and once in code syntax, so a change to one
// text needs the same change in the other.
Wording CodeArguments::TypeNeedsFields(std::u16string_view name) {
  std::u16string xml = u"<type name=\"";
  xml += name;
  xml +=
      u"\"> needs fields or methods. Declare <field> or <fn> elements, give "
      u"fields=\"name: string, age?: int\", or use path=\"sample.json\".";
  std::u16string code = u"type ";
  code += name;
  code +=
      u" needs fields or methods. Declare fields in the body or with fields: [name: string, "
      u"age?: int], declare a method with fn, or use path: \"sample.json\".";
  return Wording(std::move(xml), std::move(code));
}

}  // namespace Wendril::Syntax
