// The version of the running program. The updater that replaces the program
// with a newer release joins it here.
#pragma once

#include <string>

namespace Wendril {

struct SelfUpdater {
  static std::u16string CurrentVersion();
};

}  // namespace Wendril
