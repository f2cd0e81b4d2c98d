// The code form's own spellings of what the XML form writes differently:
// comparison words become symbols, arrow-lambda parameters lose their "$",
// and a bare $name in a double-quoted string becomes an interpolation. The
// code-form writer passes every converted text through Normalize.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct CodeSpellings {
  // The symbol of an XML-form comparison word ("lt" is "<"), or none.
  static std::optional<std::u16string_view> Symbol(std::u16string_view word);
  // The text rewritten; the same text when nothing applies; none for none.
  static std::optional<std::u16string> Normalize(std::optional<std::u16string_view> text);
};

}  // namespace Wendril::Syntax
