// Whether a function block written as statements (fn(item) { ... }) gives a
// value, and the message when a method is handed one that never does. The
// brace tests of the code form are BlockFunctions, in the expression layer.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Syntax {

class MarkupElement;

struct BlockValues {
  static bool GivesValue(const MarkupElement& block);
  static std::u16string NoValue(std::u16string_view parameter, const MarkupElement& block);
};

}  // namespace Wendril::Syntax
