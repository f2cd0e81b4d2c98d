// A retired element, attribute, command or method with the advice that
// replaces it. The retired-name tables (Retired, RetiredMembers) hold them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct RetiredInfo {
  std::u16string Name;
  std::u16string Replacement;
  std::optional<std::u16string> NewName;
  bool Renamed = false;

  // "{subject} {Replacement}" when renamed, else
  // "{subject} was removed in Wendril 2. {Replacement}".
  std::u16string Message(std::u16string_view subject) const {
    if (Renamed) return std::u16string(subject) + u" " + Replacement;
    return std::u16string(subject) + u" was removed in Wendril 2. " + Replacement;
  }
  bool operator==(const RetiredInfo&) const = default;
};

}  // namespace Wendril::Syntax
