/*
 * Keeps the calls of one script thread in order, the script's own frame at the front and the
 * innermost call at the back. Enter pushes a frame and returns it, and the caller hands that same
 * pointer to Leave when the call ends. The mutex guards the vector of frames, not the fields
 * inside a frame.
 */
#include "Wendril.Core/Runtime/Interpreter/DebugStack.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Runtime::Debugging {

std::pair<std::int32_t, std::int32_t> DebugFrame::Position() const {
  if (!Element || !Module) return {0, 0};
  return Module->PositionOf(Element->Span.Start);
}

// Top reads the back of the vector without an emptiness test, so this first frame must stay and
// must not be handed to Leave.
DebugStack::DebugStack(Core::Module& module) {
  auto bottom = std::make_shared<DebugFrame>();
  bottom->Name = module.Path ? module.DisplayName : u"script";
  bottom->Module = &module;
  frames_.push_back(std::move(bottom));
}

FramePtr DebugStack::Enter(const Core::Value& callable) {
  if (!callable.IsFunction()) return nullptr;
  auto* function = static_cast<Core::FunctionValue*>(callable.Object())->AsUser();
  // Expression bodies, built-ins, commands and methods run whole when stepping.
  if (!function || function->Shape->Expression || !function->Shape->Body) return nullptr;
  auto frame = std::make_shared<DebugFrame>();
  frame->Name = function->IsLambda ? u"fn" : function->Name();
  frame->Module = function->Where;
  frame->Element = function->Declared ? function->Declared->Element : nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  // Taken before the push: the script's frame has depth 0 and the first call 1.
  frame->Depth = static_cast<std::int32_t>(frames_.size());
  frames_.push_back(frame);
  return frame;
}

void DebugStack::Leave(const FramePtr& frame) {
  std::lock_guard<std::mutex> guard(lock_);
  // Matches by pointer. Enter's null result can be passed here too, as no null is ever pushed.
  auto found = std::find(frames_.begin(), frames_.end(), frame);
  if (found != frames_.end()) frames_.erase(found);
}

FramePtr DebugStack::Top() const {
  std::lock_guard<std::mutex> guard(lock_);
  return frames_.back();
}

std::size_t DebugStack::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return frames_.size();
}

std::vector<FramePtr> DebugStack::Frames() const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::vector<FramePtr>(frames_.rbegin(), frames_.rend());
}

}  // namespace Wendril::Runtime::Debugging
