// Small reads of an XML-form element that the code-form writer's forms use to
// decide whether an element has the shape a form can hold. Internal to the
// converter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::ElementShape {

// The decoded value of the attribute of that name (exact), or none when it is
// absent or has no value.
inline std::optional<std::u16string_view> Attr(const MarkupElement& element,
                                               std::u16string_view name) {
  for (const auto& attribute : element.Attributes) {
    if (attribute.Name == name) {
      if (!attribute.Value) return std::nullopt;
      return std::u16string_view(attribute.Value->Value());
    }
  }
  return std::nullopt;
}

inline std::optional<std::u16string> Trimmed(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  return std::u16string(Trimming::Trim(*text));
}

inline bool HasAttr(const MarkupElement& element, std::u16string_view name) {
  for (const auto& attribute : element.Attributes) {
    if (attribute.Name == name) return true;
  }
  return false;
}

// Every attribute it has is one of these (it may have fewer).
inline bool HasOnly(const MarkupElement& element,
                    std::initializer_list<std::u16string_view> names) {
  for (const auto& attribute : element.Attributes) {
    bool listed = false;
    for (std::u16string_view name : names) listed = listed || attribute.Name == name;
    if (!listed) return false;
  }
  return true;
}

inline bool HasChildElements(const MarkupElement& element) {
  for (const auto& child : element.Children) {
    if (child->IsElement()) return true;
  }
  return false;
}

inline bool IsBlankText(const MarkupNode* node) {
  const MarkupText* text = AsText(node);
  return text && Trimming::IsWhiteSpaceOnly(text->Text.Value());
}

// Holds no node other than blank text.
inline bool HasOnlyBlank(const MarkupElement& element) {
  for (const auto& child : element.Children) {
    if (!IsBlankText(child.get())) return false;
  }
  return true;
}

inline std::u16string Decimal(int32_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

inline std::u16string WithoutLeading(std::u16string_view text, char16_t c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  return std::u16string(text);
}

}  // namespace Wendril::Syntax::ElementShape
