// Small text helpers the data layer shares: trimming, decimal numbers, and reading a
// connection map's fields the way the settings read them (present, not null, not blank).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data::DataText {

std::u16string Trim(std::u16string_view text);
std::u16string Number(std::int64_t n);
// The entry of a map whose key matches ignoring case, or null.
Core::Value Entry(const Core::Value& map, std::u16string_view name);
// The entry's text, trimmed, when present, not null and not blank.
std::optional<std::u16string> Field(const Core::Value& map, std::u16string_view name);
// Whether a name is letters, digits and "_" with a letter or "_" first.
bool IsName(std::u16string_view name);
// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
std::u16string Sha256(std::u16string_view text);

}  // namespace Wendril::Data::DataText
