// Type parameters of user functions (fn first<T>(items: T[]): T): their
// names, and parameter types that mention them read as any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

struct Generics {
  struct Read {
    std::vector<std::u16string> Names;
    // Why the text is refused, or none.
    std::optional<std::u16string> Problem;
  };
  static Read Names(std::optional<std::u16string_view> text);
  // The type with each whole-word use of a name replaced by "any".
  static std::u16string Erase(std::u16string_view type, const std::vector<std::u16string>& names);
  // The name when the type is just one of them (T or T?), else none.
  static std::optional<std::u16string> Bare(std::u16string_view type,
                                            const std::vector<std::u16string>& names);
};

}  // namespace Wendril::Core
