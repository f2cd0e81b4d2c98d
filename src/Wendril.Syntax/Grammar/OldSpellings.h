// The messages for spellings of the older language that the code form refuses.
// The code parser, the type declarations and the analyzer build their texts
// here, so every layer names the new spelling the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct OldSpellings {
  // WD6006, WD6009, WD6010, WD6011, WD6012, WD6014 and WD6019.
  static bool IsOldSpelling(std::u16string_view code);
  // A variable set without its "$": "Write $name = ...: ...".
  static std::u16string AssignBare(std::u16string_view name, std::u16string_view op);
  static std::u16string TypeIsBare(std::u16string_view name);
  // The "?" written on the type instead of the name; nothing unless the
  // type text ends with "?" and has at least two characters.
  static std::optional<std::u16string> OptionalIsOnName(std::u16string_view name,
                                                        std::u16string_view type, bool code_form);
  // Model options written as lines of the block instead of in the brackets.
  static std::u16string ModelOptionsInBrackets(std::u16string_view model,
                                               const std::vector<std::u16string>& options);
};

}  // namespace Wendril::Syntax
