// Reading a number typed as text (settings, prompts, table cells): decimal,
// invariant, with an optional sign, point and exponent; never infinite or
// not-a-number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Wendril::Syntax::NumberText {

bool TryRead(std::optional<std::u16string_view> text, double& number);
std::optional<double> TryRead(std::optional<std::u16string_view> text);
// A whole number that fits 32 bits, written with digits only after an optional sign.
std::optional<int32_t> TryReadInt32(std::u16string_view text);

}  // namespace Wendril::Syntax::NumberText
