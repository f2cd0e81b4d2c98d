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
  // Made from a code-form argument (name: value); the code parser sets it.
  bool IsArgument = false;
  // CodeArguments has rewritten the value into the XML form's shape; it is
  // never rewritten twice.
  bool IsNormalised = false;
  // The value was a quoted text that now stands as it reads.
  bool IsLiteral = false;
  // The value was an expression that now stands wrapped in braces.
  bool IsCode = false;
  // What is wrong with the argument; the interpreter raises it as a Syntax
  // error at the attribute.
  std::optional<std::u16string> Problem;
  TextSpan NameSpan{};
  TextSpan Span{};

  // The decoded value, or null without one. A view into the tree: it lives as
  // long as the attribute's value.
  const std::u16string_view* ValueText() const { return Value ? &Value->Value() : nullptr; }
};

}  // namespace Wendril::Syntax
