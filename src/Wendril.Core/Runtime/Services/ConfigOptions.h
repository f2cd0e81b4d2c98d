// The options of one load of the configuration layers: what the project file
// reader fills (environment, project folder, per-user folder) and what a
// `config` element adds (listed files, prefix, defaults, required settings).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

struct ConfigOptions {
  std::optional<std::u16string> Environment;
  std::optional<std::vector<std::u16string>> Files;
  std::optional<std::u16string> Prefix;
  std::optional<std::u16string> Root;
  // A settings map; null when none.
  Value Defaults;
  std::vector<std::u16string> Require;
  std::optional<std::u16string> UserConfigFolder;
  bool ExportEnvironment = true;

  // Lists copied, everything else (the defaults map included) shared.
  ConfigOptions Clone() const { return *this; }
};

}  // namespace Wendril::Core
