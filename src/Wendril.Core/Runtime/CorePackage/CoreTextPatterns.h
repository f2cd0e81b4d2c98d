// The regex forms of the text methods that also take plain text.
#pragma once

#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::TextPatterns {

// Whether an argument (unwrapped one step) is a regex value.
bool IsRegex(const Value& value);
// Every match replaced by `replacement`, where $1 and ${name} stand for groups and $$ for $.
Value Replace(std::u16string_view text, const Value& pattern, std::u16string_view replacement);
// The parts between matches, with the text of the pattern's groups as items between them.
Value Split(std::u16string_view text, const Value& pattern);

}  // namespace Wendril::Core::TextPatterns
