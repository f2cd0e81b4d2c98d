// Environment files (`.env`, `.env.<env>`): NAME=value lines read into
// ordered pairs, with quoting, comments and `${NAME:-default}` references.
// A pure function; the configuration loader, `@parse_env` and `@read_env`
// turn its pairs into their maps.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Core::DotEnv {

using Pair = std::pair<std::u16string, std::u16string>;
// A name's value outside the file (the environment), or nothing.
using Lookup = std::function<std::optional<std::u16string>(std::u16string_view name)>;

// A line longer than this stops the read: no real setting needs it, and it
// keeps a hostile file from being scanned at leisure.
constexpr std::size_t kMaxLine = 65536;

// One pair per assignment line, in file order (a name assigned twice is
// listed twice). Raises a `Format` error naming `file_name` (".env" when
// none) and the line.
std::vector<Pair> Parse(std::optional<std::u16string_view> text, const Lookup& lookup = nullptr,
                        std::optional<std::u16string_view> file_name = std::nullopt);

// The index of the first double quote that no backslash escapes, or -1.
std::ptrdiff_t ClosingQuote(std::u16string_view text);
// Resolves the backslash escapes of a double-quoted value.
std::u16string Unescape(std::u16string_view text);
// Resolves `${NAME}`, `${NAME:-default}` and `${NAME-default}`; `find` gives
// a name's value or nothing.
std::u16string Expand(std::u16string_view text, const Lookup& find);

}  // namespace Wendril::Core::DotEnv
