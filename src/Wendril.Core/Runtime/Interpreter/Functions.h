// The function values the interpreter makes: user functions declared with
// fn, lambdas written in expressions, and built-in commands taken as values.
// All are ICallable heap objects of the Function kind.
#pragma once

#include <memory>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/ICallable.h"

namespace Wendril::Core {

class Module;

class FunctionValue : public HeapObject, public ICallable {
 public:
  FunctionValue() noexcept : HeapObject(ValueKind::Function) {}
  ICallable* AsCallable() noexcept override { return this; }
  std::u16string_view ClassName() const override { return u"fn"; }
  virtual class UserFunction* AsUser() noexcept { return nullptr; }
};

class UserFunction final : public FunctionValue {
 public:
  UserFunction(std::u16string name, std::shared_ptr<const FunctionShape> shape, Scope& scope,
               Module* module, bool is_lambda)
      : name_(std::move(name)),
        Shape(std::move(shape)),
        Defining(&scope),
        Where(module),
        IsLambda(is_lambda) {}

  std::u16string Name() const override { return name_; }
  Value Call(CallContext& context) override;
  UserFunction* AsUser() noexcept override { return this; }
  std::u16string OwnText() const override { return IsLambda ? u"fn" : u"@" + name_ + u"()"; }

  std::u16string name_;
  const std::shared_ptr<const FunctionShape> Shape;
  const ScopeRef Defining;
  Module* const Where;
  const bool IsLambda;
  // The fn element that declared it, or null for a lambda.
  const ElementPlan* Declared = nullptr;
};

class NativeFunction final : public FunctionValue {
 public:
  explicit NativeFunction(const CommandDefinition& command) : Command(command) {}
  std::u16string Name() const override { return Command.Name; }
  Value Call(CallContext& context) override;
  std::u16string OwnText() const override { return u"@" + Command.Name + u"()"; }

  const CommandDefinition& Command;
};

}  // namespace Wendril::Core
