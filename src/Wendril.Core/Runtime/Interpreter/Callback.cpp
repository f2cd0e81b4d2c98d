#include "Wendril.Core/Runtime/Interpreter/Callback.h"

#include <utility>

#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

// The stack a call keeps in reserve, as the interpreter's calls do.
constexpr std::size_t kStackReserve = std::size_t{512} * 1024;

}  // namespace

Callback::Callback(Interpreter& interpreter, Value function, Scope* scope, Module* module)
    : interpreter_(interpreter), function_(std::move(function)), scope_(scope), module_(module) {
  interpreter.EnterScript();
  if (!function_.IsFunction()) return;
  UserFunction* user = static_cast<FunctionValue*>(function_.Object())->User();
  if (!user) return;
  user_ = user;
  lambda_ = user->IsLambda;
  parameters_ = static_cast<std::int32_t>(user->Shape->Parameters.size());
  // Watched calls go the interpreter's way, each of them; so do calls that
  // would pass the depth limit or the stack reserve, which it reports. The
  // method runs every call from here, so what holds now holds for each.
  if (TimingRecorder::Current() || (DependencyTrace::Ever() && user->Declared)) return;
  std::int32_t& depth = interpreter.Depth();
  if (depth >= interpreter.Options().MaxDepth || StackThread::StackLeft() < kStackReserve) return;
  block_ = interpreter.PlainBlock(*user, static_cast<std::size_t>(parameters_), nullptr);
  depth_ = &depth;
  // An expression body whose frame fits here runs in it, call after call:
  // nothing keeps a frame past its call (a lambda made inside captures a
  // copy of the slots), so each call only rebinds the parameters.
  const auto* expression = dynamic_cast<const CompiledExpression*>(block_);
  if (expression && expression->Slots() <= kFrame) {
    expression_ = expression;
    slots_ = expression->Slots();
    numbers_ = expression->OnNumbers(*user, outers_);
    // Read where the closure holds them, its snapshot not made; should a call make it, the
    // calls after read it there. A closure that holds none now never will.
    held_ = user->HoldsCaptures();
  }
  if (!held_) defining_ = user->Defining();
}

Scope& Callback::Defining() {
  if (!defining_) defining_ = user_->Defining();
  return *defining_;
}

void Callback::Direct(std::span<const Value> arguments, Value& result) {
  arguments = arguments.first(static_cast<std::size_t>(parameters_));
  const Deeper deeper(*depth_);
  Completion flow;
  if (parameters_ <= kFrame) {
    // The kept frame, as for an expression body; the block unsets its other slots.
    for (std::int32_t i = 0; i < parameters_; ++i) Rebind(frame_[i], arguments[i]);
    flow = block_->RunKept(Defining(), frame_, kFrame, parameters_, result);
  } else {
    flow = block_->RunCall(Defining(), arguments, result);
  }
  if (flow == Completion::Error) [[unlikely]]
    Interpreter::RaiseOn();
  if (flow == Completion::Break || flow == Completion::Continue) [[unlikely]] {
    RunState& state = RunState::Current();
    throw interpreter_.OutsideLoop(flow, state.SignalAt,
                                   state.SignalModule ? *state.SignalModule : *user_->Where);
  }
}

bool Callback::Truth(const Value& value) {
  return value.IsBool() ? value.AsBool() : Values::Truthy(value);
}

Value Callback::General(std::span<const Value> arguments) {
  return interpreter_.Call(function_, arguments, nullptr, scope_, module_);
}

}  // namespace Wendril::Core
