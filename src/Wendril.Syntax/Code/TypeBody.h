// Questions about the text of a type declaration's body. So far the one the
// code form asks when it reads a field line: does a literal value start here?
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax {

struct TypeBody {
  // A literal value rather than a type starts at the offset: a digit, "-" and
  // a digit, one of " $ ' / [ ` {, or true/false/null ending the line.
  static bool ValueAt(std::u16string_view text, int32_t offset);
};

}  // namespace Wendril::Syntax
