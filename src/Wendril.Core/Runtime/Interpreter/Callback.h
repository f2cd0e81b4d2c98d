// A function value that a built-in calls again and again, as a list method
// calls its callback once per item. What the calls need is worked out once,
// when the method starts: a plain lambda or fn whose body compiles then
// takes each call's arguments straight into its slots and runs the compiled
// body, with no scope and none of the general call's checks; any other
// function (and every function while a debugger, timings or tracing watch,
// or near the depth or stack limit) takes `Interpreter::Call` each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;
class UserFunction;

class Callback {
 public:
  // `scope` and `module` are the calling method's, for the general calls.
  Callback(Interpreter& interpreter, Value function, Scope* scope, Module* module);
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;

  Value Call(std::span<const Value> arguments) {
    if (Kept(arguments)) [[likely]] {
      Value result;
      Evaluate(arguments, result);
      return result;
    }
    if (block_ && Fits(arguments)) {
      Value result;
      Direct(arguments, result);
      return result;
    }
    return General(arguments);
  }
  Value Call(const Value& argument) { return Call(std::span<const Value>(&argument, 1)); }
  // The result stored into `out`, in place where the body is an expression.
  void Into(std::span<const Value> arguments, Value& out) {
    if (Kept(arguments)) [[likely]] {
      Evaluate(arguments, out);
      return;
    }
    if (block_ && Fits(arguments)) {
      // A body that gives no value leaves null, as a call's result is.
      out = Value();
      Direct(arguments, out);
      return;
    }
    out = General(arguments);
  }
  // The result's truth, without making the value where the body is a test.
  bool Test(std::span<const Value> arguments) {
    if (Kept(arguments)) [[likely]] {
      if (numbers_) {
        Value value;
        if (Numbered(arguments, value)) return value.IsBool() ? value.AsBool() : Truth(value);
      }
      Bind(arguments);
      const Deeper deeper(*depth_);
      if (held_) [[unlikely]]
        return expression_->TestHeld(*user_, frame_);
      return expression_->Test(*defining_, frame_);
    }
    return Truth(Call(arguments));
  }

  // The parameters a lambda or user function declares; -1 for any other function.
  std::int32_t Parameters() const { return parameters_; }
  // A lambda: it ignores arguments past its parameters.
  bool IsLambda() const { return lambda_; }

 private:
  // A compiled body keeps its slots here between calls.
  static constexpr std::int32_t kFrame = 8;

  // The expression body in the kept frame takes the arguments: a lambda's,
  // so it drops those past its parameters.
  bool Kept(std::span<const Value> arguments) const {
    return expression_ && arguments.size() >= static_cast<std::size_t>(parameters_);
  }
  // The arguments the compiled body takes as they are: as many as the
  // parameters (a lambda drops the ones past them), none of them a function
  // when a declared fn might turn a bare-dot one into what its parameter takes.
  bool Fits(std::span<const Value> arguments) const {
    const auto taken = static_cast<std::size_t>(parameters_);
    if (arguments.size() != taken && !(lambda_ && arguments.size() > taken)) return false;
    if (lambda_) return true;
    for (const Value& argument : arguments) {
      if (argument.IsFunction()) return false;
    }
    return true;
  }
  // One call deeper while the body runs.
  struct Deeper {
    explicit Deeper(std::int32_t& depth) : d(depth) { ++d; }
    ~Deeper() { --d; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
    std::int32_t& d;
  };
  // The frame for the next call of the expression body: the parameters
  // rebound, any other slot unset.
  void Bind(std::span<const Value> arguments) {
    if (parameters_ == 1) [[likely]] {
      Rebind(frame_[0], arguments[0]);
    } else {
      for (std::int32_t i = 0; i < parameters_; ++i) Rebind(frame_[i], arguments[i]);
    }
    for (std::int32_t i = parameters_; i < slots_; ++i) frame_[i] = Value::Unset();
  }
  // A copy in place of the slot's old value (an argument is never a slot).
  [[gnu::always_inline]] static void Rebind(Value& slot, const Value& value) {
    slot.~Value();
    new (&slot) Value(value);
  }
  // An arithmetic body given plain numbers runs on doubles, the frame untouched.
  bool Numbered(std::span<const Value> arguments, Value& out) {
    double numbers[kFrame];
    for (std::int32_t i = 0; i < parameters_; ++i) {
      if (!arguments[i].IsNumber()) return false;
      numbers[i] = arguments[i].AsNumber();
    }
    return expression_->Number(interpreter_, numbers, outers_, out);
  }
  void Evaluate(std::span<const Value> arguments, Value& out) {
    if (numbers_ && Numbered(arguments, out)) return;
    Bind(arguments);
    const Deeper deeper(*depth_);
    if (held_) [[unlikely]] {
      expression_->IntoHeld(*user_, frame_, out);
      return;
    }
    expression_->Into(*defining_, frame_, out);
  }
  void Direct(std::span<const Value> arguments, Value& result);
  // The scope a block body runs over, its closure's snapshot made on first need: an expression
  // body reads a closure's captured values where it holds them.
  Scope& Defining();
  Value General(std::span<const Value> arguments);
  static bool Truth(const Value& value);

  Interpreter& interpreter_;
  // Held for the method's run, so the function and its defining scope stay.
  const Value function_;
  Scope* const scope_;
  Module* const module_;
  UserFunction* user_ = nullptr;
  const CompiledBlock* block_ = nullptr;
  const CompiledExpression* expression_ = nullptr;
  Scope* defining_ = nullptr;
  std::int32_t* depth_ = nullptr;
  std::int32_t parameters_ = -1;
  // The expression body's frame size.
  std::int32_t slots_ = 0;
  bool lambda_ = false;
  // The expression body has a form on doubles, and the outer variables it reads held numbers
  // when the method started (`outers_`).
  bool numbers_ = false;
  // The expression body reads the closure's captured values where it holds them.
  bool held_ = false;
  double outers_[CompiledExpression::kOuters];
  Value frame_[kFrame];
};

}  // namespace Wendril::Core
