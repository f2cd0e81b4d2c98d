// YAML text to script values and back. Reading stands on libyaml's node tree
// and fixes what becomes a map, a list or a typed scalar; writing is ours and
// byte-exact. Used by `->convert(from: yaml)`, the file package and the
// translation files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core::Yaml {

// Nesting deeper than this (counted in maps and lists) stops a read or a write.
constexpr int kMaxDepth = 200;
// Values a document may build through its aliases beyond its own nodes: a few
// lines of anchors that refer to each other ten at a time would otherwise
// expand to a billion values.
constexpr std::size_t kAliasBudget = 1'000'000;

// Null for a stream without documents, the single document's value, or a
// list of one value per document. `name` goes into the messages. Raises a
// `Yaml` error.
Value Parse(std::u16string_view text, std::optional<std::u16string_view> name = std::nullopt);
// As `Parse`, for UTF-8 bytes as read from a file.
Value ParseUtf8(std::string_view bytes, std::optional<std::u16string_view> name = std::nullopt);

// A plain (unquoted) scalar typed: null, booleans, infinities and NaN, hex
// and decimal numbers, else the text itself.
Value PlainScalar(std::u16string_view text);
// The text up to its first line feed, trimmed.
std::u16string FirstLine(std::string_view message);

// The YAML text of a value; every line ends with a line feed. Raises an
// `Error` error for a value nested too deeply or containing itself.
std::u16string Write(const Value& value);
void WriteValue(const Value& value, std::size_t indent, int depth, std::u16string& out);
void WriteNested(const Value& value, std::size_t indent, int depth, std::u16string& out);
// A map key, in double quotes unless it is a plain name that reads back as itself.
std::u16string Key(std::u16string_view key);
// The one-line form of a value that is not a non-empty map or list.
std::u16string Scalar(const Value& value);
bool NeedsQuotes(std::u16string_view text);
std::u16string Quote(std::u16string_view text);

}  // namespace Wendril::Core::Yaml
