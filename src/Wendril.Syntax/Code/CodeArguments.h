// How code-form arguments map onto an element's attributes. So far only the
// question the code parser asks: which attribute an unnamed first argument
// fills. Normalising argument values comes with the element catalogue.
#pragma once

#include <optional>
#include <string_view>

namespace Wendril::Syntax {

struct CodeArguments {
  // The attribute an element's first argument fills when written without a
  // name ("value" for expect), after a "Wendril." prefix is dropped; else none.
  static std::optional<std::u16string_view> Positional(std::optional<std::u16string_view> element);
};

}  // namespace Wendril::Syntax
