// Values written the way people say them: lengths of time ('1 hour 30
// minutes'), relative times ('3 hours ago', 'in 2 days'), lists joined with
// "and" or "or", ordinals ('23rd', '1er') and byte sizes ('1.4 MB'), from
// built-in words for seven languages that a project's translations may replace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

class Translator;

namespace HumanFormats {

std::u16string Duration(Translator* translator, std::u16string_view locale, double seconds);
// Negative seconds lie in the past.
std::u16string Relative(Translator* translator, std::u16string_view locale, double seconds);
std::u16string List(Translator* translator, std::u16string_view locale,
                    const std::vector<std::u16string>& items, bool use_or);
std::u16string Ordinal(Translator* translator, std::u16string_view locale, std::int64_t number);
std::u16string Bytes(double bytes, bool binary, std::u16string_view locale);

}  // namespace HumanFormats

}  // namespace Wendril::Core
