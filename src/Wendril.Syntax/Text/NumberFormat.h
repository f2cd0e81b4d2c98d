// Numbers formatted by a numeric format string ("F2", "N0", "D3", "P1",
// "G", or a custom pattern such as "0.##"), always with invariant rules.
// Wording uses it for values given with a format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Wendril::Syntax::NumberFormat {

std::u16string Integer(int64_t number, std::u16string_view format);
std::u16string Real(double number, std::u16string_view format);
// The shortest text that reads back as the same number, never with an
// exponent: 0.1, 42, -3.5, NaN, Infinity.
std::u16string Shortest(double number);

}  // namespace Wendril::Syntax::NumberFormat
