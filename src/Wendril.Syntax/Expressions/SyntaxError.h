// An expression parse problem and its suggested replacement. The expression
// parser records them; consumers turn them into diagnostics, offering "Remove
// the comma" for comma errors and the fix's text when the source matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Text/TextSpan.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {

struct SyntaxFix {
  std::u16string Title;
  // What replaces the text at the error's span.
  std::u16string Text;
  bool operator==(const SyntaxFix&) const = default;
  std::u16string ToString() const;
};

struct SyntaxError {
  Syntax::Wording Wording;
  std::u16string_view Code = u"WD2001";
  std::optional<SyntaxFix> Fix;
  // The problem is a comma that should go.
  bool IsComma = false;
  TextSpan Span{};

  // The XML-form text of the wording.
  std::u16string Message() const;
  std::u16string ToString() const;
};

}  // namespace Wendril::Syntax
