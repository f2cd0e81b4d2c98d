// Rewrites a code-form argument's value (a double-quoted string, a quoted
// text, a bracketed list, a braced block or a bare expression) into the value
// the XML form would have for the attribute's kind, keeping every character's
// source offset. Also the small kind tests and writers the converter and the
// naming conventions share.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Metadata/AttributeKind.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {

class AttributeInfo;
class ElementInfo;
class MarkupDocument;
class MarkupElement;

// The rewritten value of one argument and what the rewrite found.
struct CodeArgumentValue {
  DecodedText Value;
  // A quoted text that now stands as it reads.
  bool Literal = false;
  // An expression that now stands wrapped in braces.
  bool Code = false;
  // Raised as a Syntax error at the attribute by the interpreter.
  std::optional<std::u16string> Problem;
};

struct CodeArguments {
  using Lookup = std::function<const ElementInfo*(std::u16string_view name)>;

  // Code form only: every element's arguments, with the description the
  // lookup gives for its name ("Wendril." dropped). The XML form is left alone.
  // The loader calls it before the document is shared: a loaded tree is
  // never written again, so nothing here takes a lock.
  static void Normalise(MarkupDocument& document, const Lookup& lookup);
  // The same over the document's elements as listed already (all of them, in any order).
  static void Normalise(const MarkupDocument& document, std::span<MarkupElement* const> elements,
                        const Lookup& lookup);
  // Each code-form argument with a value that is not normalised yet is
  // rewritten (`description` may be null) and marked.
  static void Normalise(MarkupElement& element, const ElementInfo* description);

  // `attribute` is the element description's attribute of that name, or
  // null (the value then counts as TemplateText).
  static CodeArgumentValue Rewrite(std::u16string_view name, const DecodedText& value,
                                   bool double_quoted, const AttributeInfo* attribute);
  static CodeArgumentValue Quoted(std::u16string_view name, const DecodedText& value,
                                  AttributeKind kind);
  static CodeArgumentValue Bare(const DecodedText& value, AttributeKind kind,
                                const AttributeInfo* attribute);

  static bool IsText(AttributeKind kind);
  static bool IsList(AttributeKind kind, const AttributeInfo* attribute);
  static bool TakesFunctions(std::u16string_view element, const AttributeInfo* attribute);
  static std::u16string FunctionNames(std::u16string_view text, bool code_form);
  static bool IsBoolWord(std::u16string_view word);
  static std::optional<std::u16string> Positional(std::u16string_view element);
  static Wording TypeNeedsFields(std::u16string_view name);
};

}  // namespace Wendril::Syntax
