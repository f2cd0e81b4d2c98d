// Conversion of values to native semantic types (email, duration, uuid, regex, money, ...) by type
// name, through the native type registry, and the wording of mismatch messages for them. Value
// conversion, the shape mapper, type rules and durations go through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class MapObject;
}

namespace Wendril::Core::SemanticTypes {

// True when the value is, or reads as, a value of the native type; `problem` is the type's
// reason when it does not read. Never raises for a value that does not fit.
bool TryConvert(std::u16string_view type, const Value& value, Value& converted,
                std::optional<std::u16string>& problem);
// "needs an email, but got the string 'x': reason" (the caller puts its subject first).
std::u16string Mismatch(std::u16string_view type, const Value& value,
                        const std::optional<std::u16string>& reason);
// The article of a native type's name, "a" when no native type has that name.
std::u16string Article(std::u16string_view type);
// The native type's problems with the value under a type reference's options; none when the
// options are empty or no native type has that name.
std::vector<std::u16string> OptionProblems(std::u16string_view type, const Value& value,
                                           const MapObject& options);
// The options the native type declares (uuid: v; password: upper, lower, ...), or none.
std::vector<std::u16string> OptionsOf(std::u16string_view type);

}  // namespace Wendril::Core::SemanticTypes
