// The options of one load of the app's configuration layers, as the project
// file reader fills them (environment, project folder, per-user folder); the
// configuration loader of the runtime services reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Wendril::Core {

struct ConfigOptions {
  std::optional<std::u16string> Environment;
  std::optional<std::u16string> ProjectFolder;
  std::optional<std::u16string> UserConfigFolder;
  std::vector<std::u16string> Files;
  std::optional<std::u16string> Prefix;
  std::vector<std::u16string> Required;
  bool ExportDotEnv = true;
};

}  // namespace Wendril::Core
