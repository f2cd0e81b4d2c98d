// Every element the statement forms do not take, written in the code form's
// general element syntax: name, arguments in parentheses, then a quoted text
// or a block. Attribute values become arguments by their kind when the
// element catalogue knows it, by their own shape otherwise.
#include <algorithm>

#include "Wendril.Syntax/Convert/CodeWriter.h"
#include "Wendril.Syntax/Convert/ElementShape.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TopLevel.h"

namespace Wendril::Syntax {

namespace {

using ElementShape::IsBlankText;
using Trimming::Trim;

// Statement keywords that are not declarations, and the XML form's own
// statement element names. Built once.
const std::vector<std::u16string>& StatementWords() {
  // The lambda runs on the first call, and C++ guarantees a single initialisation even when
  // several threads arrive together. Later calls get the same list by reference.
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> out;
    for (const Statement& statement : Lexicon::Statements()) {
      if (statement.Kind != StatementKind::Declaration) out.emplace_back(statement.Word);
    }
    // The lexicon may already supply some of these words, so each is added only when it is absent.
    for (std::u16string_view extra :
         {u"fn", u"import", u"wendril", u"let", u"set", u"do", u"call", u"case", u"default"}) {
      if (std::find(out.begin(), out.end(), extra) == out.end()) out.emplace_back(extra);
    }
    return out;
  }();
  return words;
}

// The comparison is exact, including letter case, and walks the whole list when the name is not in
// it.
bool IsStatementWord(std::u16string_view name) {
  const auto& words = StatementWords();
  return std::find(words.begin(), words.end(), name) != words.end();
}

// FormatAttribute and FormatByKind compare attribute kinds with plain numbers, so a change to the
// numeric values of AttributeKind would silently send attributes into other branches.
int KindNumber(AttributeKind kind) { return static_cast<int>(kind); }

}  // namespace

// Appends the element to out_ and ends it with one line feed. Attributes go through
// FormatAttribute, and child elements go back through WriteBody one level deeper, so nesting is
// handled by recursion.
void ScriptConverter::CodeWriter::WriteGeneric(const MarkupElement& element, int depth,
                                               bool joined) {
  const std::u16string& name = element.Name;
  // The wendril element is on the word list too, but it is exempt here and gets no warning.
  if (name != u"wendril" && IsStatementWord(name)) {
    Warn(u"<" + name + u"> on line " + ElementShape::Decimal(LineOf(element)) +
         u" has a shape the short form can't hold, so it was written as " + name + u"(...).");
  }
  out_ += Indent(depth, joined);
  out_ += ElementInfo::BareName(name);
  if (!element.Attributes.empty()) {
    // The attribute an unnamed first argument fills comes first, without its name.
    const auto positional = CodeArguments::Positional(std::u16string_view(name));
    std::vector<std::u16string> arguments;
    // This pass and the next have opposite conditions, so every attribute is written exactly once.
    // A positional attribute without a value stays in the second pass, because it has nothing to
    // show but its name.
    for (const auto& attribute : element.Attributes) {
      if (!positional || attribute.Name != *positional || !attribute.Value) continue;
      std::u16string text = FormatAttribute(element, attribute);
      const std::u16string prefix = attribute.Name + u": ";
      // FormatAttribute normally returns "name: value", and the prefix is cut off here. For the
      // value "yes" it returns the name alone, so there is no prefix to cut and the raw value
      // "yes" is written instead.
      arguments.push_back(text.starts_with(prefix) ? text.substr(prefix.size())
                                                   : std::u16string(attribute.Value->Value()));
    }
    for (const auto& attribute : element.Attributes) {
      if (positional && attribute.Name == *positional && attribute.Value) continue;
      arguments.push_back(FormatAttribute(element, attribute));
    }
    out_ += u"(";
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i) out_ += u", ";
      out_ += arguments[i];
    }
    out_ += u")";
  }
  // Blank text is skipped, so the line breaks between child elements do not count as text and
  // cause no warning about mixed content.
  bool has_element = false;
  bool has_text = false;
  for (const auto& child : element.Children) {
    if (IsBlankText(child.get())) continue;
    has_element = has_element || child->IsElement();
    has_text = has_text || child->IsText();
  }
  if (!has_element) {
    // An element without child elements gets its text quoted on the same line. Text that is empty
    // after trimming adds nothing, so the name and arguments stand alone.
    const auto text = TrimLayout(TextOf(element));
    if (text && !text->empty()) out_ += u" " + DoubleQuote(*text);
  } else {
    if (has_text) {
      Warn(u"<" + name + u"> on line " + ElementShape::Decimal(LineOf(element)) +
           u" mixes text and elements; the text was kept as comments.");
    }
    out_ += u" {\n";
    // Names declared by the children belong to this block. The Pop after WriteBody must match this
    // Push, or later shadowing checks would see names that are no longer in scope.
    scopes_.Push();
    Nodes children;
    for (const auto& child : element.Children) children.push_back(child.get());
    WriteBody(children, depth + 1);
    scopes_.Pop();
    out_ += Pad(depth);
    out_ += u"}";
  }
  out_ += u'\n';
}

// Turns one attribute into an argument. The order of the checks matters: a missing value or "yes"
// gives the bare name, then come function names, then name lists, and only then the formatting by
// kind or by shape.
std::u16string ScriptConverter::CodeWriter::FormatAttribute(
    const MarkupElement& element, const MarkupAttribute& attribute) const {
  if (!attribute.Value || Trim(attribute.Value->Value()) == u"yes") return attribute.Name;
  std::u16string_view value = attribute.Value->Value();
  const std::u16string_view bare = ElementInfo::BareName(element.Name);
  const ElementInfo* element_info = nullptr;
  const AttributeInfo* info = nullptr;
  // The pointer and the callable it points to can both be empty, so both are tested. Without a
  // catalogue, or for an unknown element or attribute, info stays null.
  if (elements_ && *elements_) {
    element_info = (*elements_)(bare);
    if (element_info) info = element_info->GetAttribute(attribute.Name);
  }
  const bool text_like = info && (KindNumber(info->Kind) == 2 || KindNumber(info->Kind) == 10);
  if (CodeArguments::TakesFunctions(bare, info))
    return attribute.Name + u": " + CodeArguments::FunctionNames(value, true);
  // Only two or more names, each safe to write bare, make a list. Names a and b under attribute x
  // give x: [a, b], or x: ['a', 'b'] when text_like is set. A single name falls through to the
  // value formatting below.
  if (name_lists_ && name_lists_(element.Name, attribute.Name)) {
    const std::vector<std::u16string> names = NameList::Names(value);
    if (names.size() >= 2 && std::all_of(names.begin(), names.end(),
                                         [](const std::u16string& n) { return IsSafeBare(n); })) {
      std::u16string out = attribute.Name + u": [";
      for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += u", ";
        out += text_like ? u"'" + names[i] + u"'" : names[i];
      }
      return out + u"]";
    }
  }
  if (elements_ && *elements_) {
    return attribute.Name + u": " + FormatByKind(attribute, info, element_info);
  }
  // With no catalogue to ask, the shape of the value alone decides whether it is quoted.
  return attribute.Name + u": " + (IsSafeBare(value) ? std::u16string(value) : Quote(value));
}

std::u16string ScriptConverter::CodeWriter::FormatByKind(const MarkupAttribute& attribute,
                                                         const AttributeInfo* info,
                                                         const ElementInfo*) const {
  // The raw value v and the trimmed copy t are both kept: t is used to judge and write
  // expressions, while quoted results use v so that surrounding spaces survive.
  const std::u16string_view v = attribute.Value ? attribute.Value->Value() : std::u16string_view();
  std::u16string t(Trim(v));
  // An attribute the catalogue does not know counts as kind 2, unless its name starts like an
  // event handler, as on_click does.
  int kind = 2;
  if (info) {
    kind = KindNumber(info->Kind);
  } else if (attribute.Name.size() > 2 &&
             (attribute.Name.starts_with(u"on_") || attribute.Name.starts_with(u"on-"))) {
    // An event handler.
    kind = 15;
  }
  // Parentheses keep a value such as a, b together as one argument, since its top-level comma
  // would otherwise split it. A single complete string needs none.
  if (kind == 0) return IsSafeBare(t) || IsWholeString(t) ? t : u"(" + t + u")";
  // A quoted text alone would read back as the text, not as one expression holding it.
  if (kind == 1) return IsSafeBare(t) ? t : u"[" + t + u"]";
  if (CodeArguments::IsText(static_cast<AttributeKind>(kind))) {
    if (!info) {
      // The first closing brace must also be the last character, so { $x } becomes $x, while {$a}
      // and {$b} is still treated as text.
      if (t.size() > 2 && t.front() == u'{' && t.find(u'}') == t.size() - 1) {
        std::u16string inner(Trim(std::u16string_view(t).substr(1, t.size() - 2)));
        if (!inner.empty() && (inner[0] == u'$' || inner[0] == u'@') && IsSafeBare(inner)) {
          return inner;
        }
      }
    } else if (info->WrittenBare && IsSafeBare(t)) {
      return t;
    }
    if (NumberText::TryRead(t)) return t;
    return Quote(v);
  }
  if (kind == 13) {
    // A yes/no word once lower-cased.
    if (const std::u16string lower = TextCase::ToLowerInvariant(t);
        CodeArguments::IsBoolWord(lower))
      return *FlagText::Read(lower) ? u"true" : u"false";
    if (t.size() > 2 && t.front() == u'{' && t.back() == u'}') {
      std::u16string inner(Trim(std::u16string_view(t).substr(1, t.size() - 2)));
      if (IsSafeBare(inner)) return inner;
    }
    return Quote(v);
  }
  // Handler code is wrapped in braces whatever its shape, with no check for being safe to write
  // bare.
  if (kind == 15) return u"{ " + t + u" }";
  if (info && CodeArguments::IsList(info->Kind, info) && !IsSafeBare(t)) return u"[" + t + u"]";
  return IsSafeBare(v) ? std::u16string(v) : Quote(v);
}

bool ScriptConverter::CodeWriter::IsWholeString(std::u16string_view text) {
  if (text.size() < 2 || text.front() != u'"' || text.find(u'\n') != std::u16string_view::npos) {
    return false;
  }
  // The quote opened at index 0 must close at the last index. In "a" + "b" it closes at index 2 of
  // 8, so that text is an expression and not one string.
  return Quotes::Close(text, 0) == static_cast<int32_t>(text.size()) - 1;
}

bool ScriptConverter::CodeWriter::IsSafeBare(std::u16string_view text) {
  if (text.empty() || Trim(text).size() != text.size() ||
      text.find(u'\n') != std::u16string_view::npos ||
      text.find(u"//") != std::u16string_view::npos || text.front() == u'"' || text == u"yes") {
    return false;
  }
  // No escapes in this scan: a quote ends at the next same quote.
  TopLevel::Scanner scan(text, {.Escapes = false});
  // Only depth zero matters: the comma in a, b makes the text unsafe, while one inside brackets is
  // passed over.
  while (scan.Next()) {
    if (scan.Depth() != 0) continue;
    const char16_t c = scan.Char();
    if (scan.Closes() || c == u',' || c == u';') return false;
  }
  // A bracket left open would swallow the arguments that follow, so unbalanced text is refused as
  // well.
  return scan.Balanced();
}

}  // namespace Wendril::Syntax
