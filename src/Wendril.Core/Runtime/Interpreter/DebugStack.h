// The debugger's view of a script thread's calls: one frame per script
// function the thread is inside (and one for the script), each with the
// statement it is at and that statement's scope. The interpreter keeps one
// per run thread while a debugger is attached; the debugger reads it from
// its own thread while the script waits in a hook.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {
class Interpreter;
class Module;
}  // namespace Wendril::Core

namespace Wendril::Runtime::Debugging {

struct DebugFrame {
  std::u16string Name;
  Core::Module* Module = nullptr;
  const Syntax::MarkupElement* Element = nullptr;
  Core::ScopeRef Scope;
  std::int32_t Depth = 0;

  // 1-based line and column of the element's start; (0, 0) without one.
  std::pair<std::int32_t, std::int32_t> Position() const;
};

using FramePtr = std::shared_ptr<DebugFrame>;

class DebugStack {
 public:
  explicit DebugStack(Core::Module& module);

  // The frame pushed for a block-bodied script function, else null.
  FramePtr Enter(const Core::Value& callable);
  // Removes that frame; one not on the stack is ignored.
  void Leave(const FramePtr& frame);
  FramePtr Top() const;
  std::size_t Count() const;
  // Innermost first, a copy.
  std::vector<FramePtr> Frames() const;

  // The error last reported to the debugger from this stack.
  std::optional<Core::WendrilException> LastThrown;

 private:
  mutable std::mutex lock_;
  std::vector<FramePtr> frames_;
};

// What a debugger attached to a run is told: before each statement it may
// stop on, and when a script error leaves an element.
class IScriptDebugger {
 public:
  virtual ~IScriptDebugger() = default;
  virtual void Statement(Core::Interpreter& interpreter, DebugStack& stack) = 0;
  virtual void Thrown(Core::Interpreter& interpreter, DebugStack& stack,
                      const Core::WendrilException& error) = 0;
};

}  // namespace Wendril::Runtime::Debugging
