// The project checker's problems of one script as script values, for
// @check_script: the program installs this into the test package's hook, so
// the test library needs no link to the checker above it.
#pragma once

#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril {

struct ScriptCheckValues {
  // A list of maps (line, column, end_line, end_column, severity, code, message, fixes), in
  // position order; lint severities apply even where lint.exclude leaves the file out.
  static Core::Value Of(const std::u16string& path);
};

}  // namespace Wendril
