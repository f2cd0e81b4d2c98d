// The `app` and `make` sections: the desktop or compiled app's script, name,
// id and icon, and the script form that generators write. Unset members leave
// the choice to the commands that use them.
#pragma once

#include <optional>
#include <string>

namespace Wendril::Core {

struct AppSettings {
  std::optional<std::u16string> Main;
  std::optional<std::u16string> MainFunction;
  std::optional<std::u16string> Name;
  std::optional<std::u16string> Id;
  std::optional<std::u16string> Version;
  std::optional<std::u16string> Icon;
  bool UserConfig = false;
};

struct MakeSettings {
  // "wendril" or "xml".
  std::optional<std::u16string> Syntax;
};

}  // namespace Wendril::Core
