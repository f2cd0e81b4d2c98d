// Rewrites a regex so that every single-cell atom also accepts U+E000, the character a blank
// cell stands as in the line text that a regex layout reads. Used by the regex layouts of
// ->shapes().
#pragma once

#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/RegexValue.h"

namespace Wendril::Core {

struct BlankRegex {
  // Made once per regex and then taken from a bounded cache keyed by the regex's text, so the
  // same regex gives the same rewritten one.
  static Ref<RegexValue> Rewrite(const RegexValue& regex);
  // Each atom A becomes (?:A|\x{E000}); anchors, groups, quantifiers and back-references stay.
  static std::u16string RewritePattern(std::u16string_view pattern, bool free_spacing);
};

}  // namespace Wendril::Core
