// The word-union type text "a|b|c" that gives an Enum attribute or a
// parameter its words, and the list-of-words type "(a|b)[]". A union of
// built-in type names ("int|string") is a type, not a word union.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct WordUnion {
  static std::optional<std::vector<std::u16string>> Words(std::u16string_view text);
  static std::optional<std::vector<std::u16string>> ListWords(std::u16string_view text);
  static std::u16string Write(const std::vector<std::u16string>& words);
  static bool IsWord(std::u16string_view text);
  static std::optional<std::u16string> QuotedWord(std::u16string_view text);
};

}  // namespace Wendril::Syntax
