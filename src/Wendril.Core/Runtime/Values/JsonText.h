// The console's view of JSON: values printed indented with short lists kept on one line, whether
// a value deserves such a block, whether a text is JSON, and JSON text coloured for a terminal.
#pragma once

#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::JsonText {

// A map, or a list holding at least one map or list.
bool IsStructured(const Value& value);
// The trimmed text starts with { or [ and is a strict JSON document (no comments or trailing
// commas). Never raises.
bool IsValid(std::u16string_view text);
// The console layout of a value.
std::u16string Pretty(const Value& value);
// Appends the console layout of a value at `indent` and nesting `depth`.
void Write(std::u16string& out, const Value& value, std::u16string_view indent, int depth);
// The text with SGR colours for keys, strings, numbers, true/false and null.
std::u16string Colourize(std::u16string_view json);

}  // namespace Wendril::Core::JsonText
