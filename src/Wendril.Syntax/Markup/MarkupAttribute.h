// One attribute of an element: its name, decoded value, quote and exact spans.
// Also stands for a bare condition after "if", a page's "@" directive and a
// code-form argument. Owned by its element, by value.
#pragma once

#include <optional>
#include <string>

#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class MarkupElement;

class MarkupAttribute {
 public:
  std::u16string Name;
  // None for an attribute written without "=", and a directive without value.
  std::optional<DecodedText> Value;
  MarkupElement* Owner = nullptr;
  // '"' or '\'', 0 when the value was not quoted.
  char16_t Quote = 0;
  bool IsShorthand = false;
  bool IsLive = false;
  bool IsArgument = false;
  TextSpan NameSpan{};
  TextSpan Span{};

  // The decoded value, or null without one.
  const std::u16string* ValueText() const { return Value ? &Value->Value() : nullptr; }
};

}  // namespace Wendril::Syntax
