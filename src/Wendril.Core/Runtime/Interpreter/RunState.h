// Per-thread state of a run: the value a return completion carries, the error
// an error completion carries, where a break or continue was written (for the
// outside-loop message), and whether the thread is a run thread. Kept in
// thread-local storage.
#pragma once

#include <optional>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Runtime::Debugging {
class DebugStack;
}

namespace Wendril::Core {

struct RunState {
  Value Returned;
  // A compiled tree's error completion: the error, placed, on its way to a try or the tree's edge.
  std::optional<WendrilException> Raised;
  const ElementPlan* SignalAt = nullptr;
  Module* SignalModule = nullptr;
  bool RunThread = false;
  // The thread's call stack while a debugger is attached, else null.
  Runtime::Debugging::DebugStack* Debug = nullptr;

  static RunState& Current() {
    thread_local RunState state;
    return state;
  }
};

}  // namespace Wendril::Core
