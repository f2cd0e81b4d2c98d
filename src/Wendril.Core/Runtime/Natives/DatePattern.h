// Date writing and exact reading by pattern letters (d, M, y, h, H, m, s, f,
// F, t, z, K, g) and the one-letter standard formats, in the invariant
// culture: English month and weekday names, AM and PM, the era A.D. The
// date_format type checks patterns before they reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::DatePattern {

// The date written with `pattern` (a one-letter text is a standard format;
// "%x" is the letter x alone).
std::u16string Format(const Value& date, std::u16string_view pattern);
// The text read exactly with `pattern`: a date whose kind follows the text
// (an offset or Z gives a local date converted from it; none gives a local
// date as written), or none when the text does not match.
std::optional<Value> ReadExact(std::u16string_view text, std::u16string_view pattern);

}  // namespace Wendril::Core::DatePattern
