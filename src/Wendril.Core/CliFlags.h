// Option names that were renamed, per command, with the text that replaced
// them, so that an old spelling is answered with the new one instead of a
// plain "unknown option".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core {

struct CliFlags {
  // "wendril check: --format was renamed. Use --output text|json." for a
  // retired (command, option); an "=value" part is ignored. Null otherwise.
  static std::optional<std::u16string> Retired(std::u16string_view command,
                                               std::u16string_view argument);
};

}  // namespace Wendril::Core
