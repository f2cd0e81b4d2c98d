// The function that runs by itself after a script's top level (main, unless
// the project file names another), and the message for one that asks for
// too many parameters.
#pragma once

#include <string>

namespace Wendril::Core {

struct EntryScript {
  // The entry function's name for the project that holds `folder`.
  static std::u16string FunctionName(const std::u16string& folder);
  static std::u16string TooManyParameters(std::u16string_view name);
};

}  // namespace Wendril::Core
