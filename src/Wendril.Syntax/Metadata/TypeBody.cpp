/*
 * Answers questions about a type declaration by walking its markup children, and spots where a
 * literal value starts in text. Fields gathers the declared fields, and Inputs filters them
 * through IsInput, which in turn relies on IsPrivate and Constructor. The tree is only read, and
 * the returned pointers refer to elements it owns, so they must not outlive it.
 */
#include "Wendril.Syntax/Metadata/TypeBody.h"

#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"

namespace Wendril::Syntax {

// Gives the first construct child, or null when there is none or the type itself is null.
const MarkupElement* TypeBody::Constructor(const MarkupElement* type) {
  if (!type) return nullptr;
  for (const auto& child : type->Children)
    if (const MarkupElement* e = AsElement(child.get()); e && e->Name == u"construct") return e;
  return nullptr;
}

std::vector<const MarkupElement*> TypeBody::Fields(const MarkupElement* type) {
  std::vector<const MarkupElement*> fields;
  if (!type) return fields;
  for (const auto& child : type->Children) {
    const MarkupElement* e = AsElement(child.get());
    if (!e) continue;
    if (e->Name == u"field") {
      fields.push_back(e);
    } else if (e->Name == u"construct") {
      for (const auto& inner : e->Children)
        if (const MarkupElement* f = AsElement(inner.get()); f && f->Name == u"field")
          fields.push_back(f);
    }
  }
  return fields;
}

bool TypeBody::IsPrivate(const MarkupElement* element) {
  if (!element) return false;
  const std::u16string_view* value = element->GetAttributeValue(u"private");
  // A null value alone can't tell a missing attribute from one written without a value, so
  // presence is asked separately. A value that FlagText can't read counts as not private.
  if (!element->GetAttribute(u"private")) return false;
  std::optional<bool> flag =
      FlagText::Read(value ? std::optional<std::u16string_view>(*value) : std::nullopt);
  return flag.value_or(false);
}

// A field with a value or a private one is never an input. Once a type has a construct block, only
// the fields inside that block are; without one, its direct fields are.
bool TypeBody::IsInput(const MarkupElement* field) {
  if (!field || field->GetAttribute(u"value") || IsPrivate(field)) return false;
  const MarkupElement* parent = field->Parent;
  if (parent && parent->Name == u"construct") return true;
  return Constructor(parent) == nullptr;
}

std::vector<const MarkupElement*> TypeBody::Inputs(const MarkupElement* type) {
  std::vector<const MarkupElement*> inputs;
  for (const MarkupElement* field : Fields(type))
    if (IsInput(field)) inputs.push_back(field);
  return inputs;
}

std::u16string TypeBody::PrivateMessage(std::u16string_view member, std::u16string_view type) {
  std::u16string text(u"'");
  text += member;
  text += u"' is private to ";
  text += type;
  text += u". Only ";
  text += type;
  text += u"'s own methods can use it.";
  return text;
}

bool TypeBody::ValueAt(std::u16string_view text, int32_t offset) {
  if (offset < 0 || static_cast<size_t>(offset) >= text.size()) return false;
  char16_t c = text[offset];
  if (c == u'"' || c == u'$' || c == u'\'' || c == u'/' || c == u'[' || c == u'`' || c == u'{' ||
      CharClass::IsAsciiDigit(c))
    return true;
  // A minus counts only with a digit right after it: -5 starts a value, -x doesn't.
  if (c == u'-')
    return offset + 1 < static_cast<int32_t>(text.size()) &&
           CharClass::IsAsciiDigit(text[offset + 1]);
  for (std::u16string_view word : {u"true", u"false", u"null"}) {
    std::u16string_view std_word(word);
    if (text.substr(offset, std_word.size()) != std_word) continue;
    size_t i = offset + std_word.size();
    // The word must end here, so trueish or null_value isn't taken for a literal.
    if (i < text.size() &&
        (CharClass::IsLetter(text[i]) || CharClass::IsAsciiDigit(text[i]) || text[i] == u'_'))
      return false;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i == text.size()) return true;
    char16_t next = text[i];
    // After blanks, only the end of the text or one of these characters may follow: true } passes,
    // while true && x doesn't, being more than a lone literal.
    return next == u'\n' || next == u'\r' || next == u'/' || next == u';' || next == u'}';
  }
  return false;
}

}  // namespace Wendril::Syntax
