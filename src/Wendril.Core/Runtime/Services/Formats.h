// Numbers, percentages and amounts of money written the way a locale writes
// them ('1,234.5' in en, '1 234,5' in fr), from ICU's culture data and a
// small table of currency symbols. Used by the format commands, money's
// ->format(), translations and the human-readable formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core::Formats {

// The ICU locale name a locale text names ("fr", "de_DE"), or none when the
// text is empty or names no culture ICU knows (the invariant culture then).
std::optional<std::string> Culture(std::optional<std::u16string_view> locale);
// Grouped; with `decimals` (clamped to 0..15) exactly that many, else up to ten.
std::u16string Number(double value, std::optional<int> decimals,
                      std::optional<std::u16string_view> locale);
// Grouped, with at most `max_decimals` decimals and no trailing zeros ("#,0.#" for 1).
std::u16string NumberUpTo(double value, int max_decimals,
                          std::optional<std::u16string_view> locale);
std::u16string Percent(double fraction, int decimals, std::optional<std::u16string_view> locale);
// The Argument error for a code that is not three letters.
std::u16string Currency(double amount, std::u16string_view code,
                        std::optional<std::u16string_view> locale, std::optional<int> decimals);

// A date-time (ticks of 100 ns since year 1, as the wall time) in the
// locale's short date form, with the year written in full.
std::u16string ShortDate(std::int64_t ticks, std::optional<std::u16string_view> locale);

// The first day of the week in the locale's culture: Sunday 0 to Saturday 6.
int FirstDayOfWeek(std::optional<std::u16string_view> locale);
// A date-time (its wall time) by style: "short", "medium" (the default),
// "long", "full", "time", "datetime", or a custom pattern such as 'd MMMM yyyy'.
std::u16string Date(std::int64_t ticks, std::optional<std::u16string_view> style,
                    std::optional<std::u16string_view> locale);

}  // namespace Wendril::Core::Formats
