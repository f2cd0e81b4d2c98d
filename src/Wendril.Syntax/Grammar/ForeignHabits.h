// The words other languages use for what this language spells its own way,
// with what to write instead. The code parser, the interpreter and the
// analyzer read these tables so that all three give the same hint.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct ForeignKeyword {
  std::u16string_view Word;
  std::u16string_view Instead;
  std::u16string_view Example;
};

struct ForeignHabits {
  // Compared ignoring case.
  static const std::vector<std::u16string_view>& PrintWords();
  // Compared exactly.
  static const std::vector<ForeignKeyword>& Keywords();
  // "function", "def" and "func": keywords whose replacement is fn.
  static bool IsFunctionWord(std::optional<std::u16string_view> word);
  // "Wendril has no @name. " + hint, for a command other languages have.
  static std::optional<std::u16string> UnknownCommand(std::optional<std::u16string_view> name);
};

}  // namespace Wendril::Syntax
