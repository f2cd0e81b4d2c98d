// Per-thread state of a run: the value a return completion carries, where a
// break or continue was written (for the outside-loop message), and whether
// the thread is a run thread. Kept in thread-local storage.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

struct RunState {
  Value Returned;
  const ElementPlan* SignalAt = nullptr;
  Module* SignalModule = nullptr;
  bool RunThread = false;

  static RunState& Current() {
    thread_local RunState state;
    return state;
  }
};

}  // namespace Wendril::Core
