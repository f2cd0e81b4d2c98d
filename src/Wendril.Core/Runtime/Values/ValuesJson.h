// JSON in and out of script values: reading a document (comments and trailing commas allowed,
// numbers kept exact from their raw text, nesting held to a limit) and writing values compact or
// indented. Part of the `Values` operations; the text form of a map is its compact JSON.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::Values {

// Reads a whole JSON document; raises a `Json` error "Not valid JSON: " + the reason, which
// names the line and position of the first problem.
Value ParseJson(std::u16string_view text);
// As ParseJson, from UTF-8 bytes (files, request bodies) without a UTF-16 copy of the text.
Value ParseJsonUtf8(std::string_view utf8);

// JSON text of a value (indented output uses "\n" line ends).
std::u16string ToJson(const Value& value, bool indented);
// As above, with how many levels its lists and maps nest (0 for a lone scalar).
std::u16string ToJson(const Value& value, bool indented, int& levels);
// Appends a value's JSON as UTF-8.
void AppendJson(const Value& value, bool indented, std::string& utf8);
// Streams a value's JSON as UTF-8. With a limit, raises an `Argument` error before the output
// would pass that many bytes; what was written before stays in the stream.
void WriteJson(std::ostream& out, const Value& value, bool indented,
               std::optional<std::int64_t> limit = std::nullopt);

// The JSON reader's nesting limit: deeper documents are refused.
inline constexpr int kJsonMaxDepth = 64;
// The writer's limit: a value nested deeper (or one that contains itself) is refused.
inline constexpr int kJsonMaxWriteDepth = 200;

}  // namespace Wendril::Core::Values
