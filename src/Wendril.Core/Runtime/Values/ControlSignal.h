// Control flow that unwinds through nested statements and calls when it is
// rare enough to throw: exit, and in other subsystems HTTP aborts and job
// signals. Signals are not script errors; one that escapes a run is reported
// as a Context error. Hot break/continue/return use completions instead; the
// classes below remain for the places that must unwind.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ControlSignal : public std::exception {
 public:
  // The message a signal reports when it reaches the top of a run.
  virtual std::u16string Message() const = 0;
};

class BreakSignal final : public ControlSignal {
 public:
  const char* what() const noexcept override { return "<break/> outside a loop."; }
  std::u16string Message() const override { return u"<break/> outside a loop."; }
};

class ContinueSignal final : public ControlSignal {
 public:
  const char* what() const noexcept override { return "<continue/> outside a loop."; }
  std::u16string Message() const override { return u"<continue/> outside a loop."; }
};

class ReturnSignal final : public ControlSignal {
 public:
  explicit ReturnSignal(Value value) : value_(std::move(value)) {}
  const Value& GetValue() const noexcept { return value_; }
  const char* what() const noexcept override { return "<return> outside a function."; }
  std::u16string Message() const override { return u"<return> outside a function."; }

 private:
  Value value_;
};

class ExitSignal final : public ControlSignal {
 public:
  explicit ExitSignal(std::int32_t code) : code_(code) {}
  std::int32_t Code() const noexcept { return code_; }
  const char* what() const noexcept override { return "exit"; }
  std::u16string Message() const override { return u"exit"; }

 private:
  std::int32_t code_;
};

}  // namespace Wendril::Core
