// Splits text that fills in values into literal parts and { }, {! } and
// bare-reference parts, parsing each expression part. Used for element text
// and attribute values, double-quoted strings and path literals.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Expressions/Template.h"

namespace Wendril::Syntax {

enum class TextLiterals : int {
  Interpolate = 0,
  // As Interpolate, but maths between \( \) or \[ \] stays literal.
  KeepMath = 1,
  // No parts at all.
  Verbatim = 2,
};

struct TemplateParser {
  using SharedText = std::shared_ptr<const std::u16string>;

  // Offsets of the spans are offsets into the text; never fails.
  // With `arena`, the parts' nodes go into it (see ParseEmbedded).
  static Template Parse(SharedText text, bool bare_references, TextLiterals literals,
                        const std::shared_ptr<NodeArena>& arena = nullptr);
  static Template Parse(std::u16string_view text, bool bare_references, TextLiterals literals);
  // A view read where it lies, the parts' nodes put into `arena` (non-null),
  // as ExpressionParser's view forms with an arena: the caller keeps the
  // text as long as the arena, and the parts' Text stays null.
  static Template Parse(std::u16string_view text, bool bare_references, TextLiterals literals,
                        const std::shared_ptr<NodeArena>& arena);
  // The body of a double-quoted string, [start, end) of the whole text; null
  // when the body fills in nothing and has no doubled brace.
  // With `arena`, the parts' nodes go into it (see ParseEmbedded).
  static std::shared_ptr<Template> ParseQuoted(SharedText text, int32_t start, int32_t end,
                                               int nesting = 0,
                                               const std::shared_ptr<NodeArena>& arena = nullptr);
  static std::shared_ptr<Template> ParseQuoted(std::u16string_view text, int32_t start,
                                               int32_t end);
  static bool IsBareReferenceStart(std::u16string_view text, int32_t offset);
};

}  // namespace Wendril::Syntax
