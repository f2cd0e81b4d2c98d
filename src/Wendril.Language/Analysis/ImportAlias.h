// The alias under which a document imports a file: the first file import
// whose path, made absolute, is the given one.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace Wendril::Language {

class Symbol;

struct ImportAlias {
  static Symbol* For(const std::vector<Symbol*>& symbols, std::optional<std::u16string_view> path);
};

}  // namespace Wendril::Language
