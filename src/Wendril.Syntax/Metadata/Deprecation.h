// The optional deprecation note of an element, attribute or callable; readers
// show the note's text after "**Deprecated.**".
#pragma once

#include <optional>
#include <string>

namespace Wendril::Syntax {

struct Deprecation {
  std::u16string Text;
  // What to use instead, when there is one name for it.
  std::optional<std::u16string> Instead;
  bool operator==(const Deprecation&) const = default;
};

}  // namespace Wendril::Syntax
