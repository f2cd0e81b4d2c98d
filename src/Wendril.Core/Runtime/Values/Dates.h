// Reading dates from text with fixed, culture-independent rules (ISO 8601, month/day/year with
// slashes, English month and day names, a time alone), for conversions, type rules and the job
// queue. Texts without a zone are local time (UTC for stored times).
#pragma once

#include <optional>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::Dates {

// A local date-time when the text is a date (never for numeric text such as 2026).
bool TryRead(std::u16string_view text, Value& date);
// The value as a UTC date-time: a date-time converted, or text read and converted.
bool TryReadUtc(const Value& value, Value& date);
// A stored time: a text without zone is UTC; the result is a UTC date-time, or none.
std::optional<Value> ReadStored(std::optional<std::u16string_view> text);

}  // namespace Wendril::Core::Dates
