// The hook through which @check_script reaches the project checker, which
// lives above this library: the command line installs it at start-up, and
// until then @check_script says it needs the wendril command.
#pragma once

#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
}

namespace Wendril::Testing {

struct ScriptChecks {
  // Full path of a script → its problems as a list of maps, in position order.
  using Checker = Core::Value (*)(const std::u16string& path);

  static void Install(Checker checker);
  static Checker Installed();
  // @check_script(path).
  static Core::Value Check(Core::CallContext& context);
};

}  // namespace Wendril::Testing
