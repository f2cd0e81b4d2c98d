// The built-in type names that type references recognise: the basic types a
// declaration may name (matched in any case except set, markdown, latex,
// formatted_file and document) and every registered native type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core::BuiltInTypes {

// A basic type name a declaration may use, or a registered native type.
bool IsBuiltInName(std::optional<std::u16string_view> name);
// The basic type row's own name for `name` (lower case), or none.
std::optional<std::u16string> BasicName(std::u16string_view name);
// A native type is registered under exactly this text.
bool IsNativeName(std::u16string_view name);

}  // namespace Wendril::Core::BuiltInTypes
