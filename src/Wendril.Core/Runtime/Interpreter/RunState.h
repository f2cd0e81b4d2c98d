// Per-thread state of a run: the value a return completion carries, the error
// an error completion carries, where a break or continue was written (for the
// outside-loop message), and whether the thread is a run thread. Kept in
// thread-local storage.
#pragma once

#include <optional>
#include <stdexcept>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Runtime::Debugging {
class DebugStack;
}

namespace Wendril::Core {

struct RunState {
  Value Returned;
  // An error completion's error (`Completion::Error`), placed, on its way to a try or to the edge
  // of the code that passes it on (a compiled tree's, the statement runners').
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
  // Keeps the error waiting and gives the completion that carries it.
  static Completion Raise(const WendrilException& error) {
    Current().Raised = error;
    return Completion::Error;
  }
  // The waiting error, taken.
  static WendrilException TakeRaised() {
    std::optional<WendrilException>& raised = Current().Raised;
    if (!raised) throw std::logic_error("An error completion without its error.");
    WendrilException error = std::move(*raised);
    raised.reset();
    return error;
  }
};

}  // namespace Wendril::Core
