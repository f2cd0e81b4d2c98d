// The methods every value has, and those of functions, bools and errors.
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

Value IsNull(const Value& receiver, CallContext&) { return Value::Boolean(receiver.IsNull()); }

Value Or(const Value& receiver, CallContext& context) {
  if (Values::Truthy(receiver)) return receiver;
  return context.Positional.empty() ? Value() : context.Positional[0];
}

Value Type(const Value& receiver, CallContext&) {
  return Value::Text(Shapes::RuntimeTypeName(receiver));
}

Value CallFunction(const Value& receiver, CallContext& context) {
  auto* function = static_cast<FunctionValue*>(receiver.Object());
  const UserFunction* user = function ? function->AsUser() : nullptr;
  if (user && user->IsLambda && user->Shape && (!context.Named || context.Named->empty())) {
    const std::size_t takes = user->Shape->Parameters.size();
    bool rest = false;
    for (const auto& parameter : user->Shape->Parameters) rest = rest || parameter.Rest;
    if (!rest && context.Positional.size() > takes) {
      throw WendrilException(
          Interpreter::TooManyArguments(u"This fn", takes, context.Positional.size()), u"Argument");
    }
  }
  return context.Owner.Call(receiver, context.Positional, context.Named, context.CallScope,
                            context.CallModule);
}

Value Not(const Value& receiver, CallContext&) { return Value::Boolean(!receiver.AsBool()); }

// The name an error type argument stands for: an error type gives its name, a text itself.
std::u16string ErrorName(const Value& value_in) {
  const Value& value = Values::Unwrap(value_in);
  if (value.IsText()) return std::u16string(value.TextView());
  if (value.IsHeap() && value.Object()->ClassName() == u"error_type") {
    return static_cast<const ErrorType*>(value.Object())->Name();
  }
  throw WendrilException(u"->is() takes an error type, such as NotFound or 'NotFound', not " +
                             Values::Describe(value) + u".",
                         u"Type");
}

const WendrilException& ErrorOf(const Value& receiver) {
  return Values::Unwrap(receiver).As<ErrorValue>()->Error();
}

Value ErrorIs(const Value& receiver, CallContext& context) {
  const Value* type = context.Argument(0, u"type");
  return Value::Boolean(ErrorTypes::Matches(ErrorOf(receiver), ErrorName(type ? *type : Value())));
}

Value ErrorChain(const Value& receiver, CallContext&) {
  std::vector<Value> names;
  for (const std::u16string& name : ErrorTypes::Chain(ErrorOf(receiver))) {
    names.push_back(Value::Text(name));
  }
  return MakeList(std::move(names));
}

}  // namespace

void CorePackage::RegisterValueMethods(PackageBuilder& builder) {
  builder.Method(u"any", u"type", Type, u"");
  builder.Method(u"any", u"is_null", IsNull, u"");
  builder.Method(u"any", u"or", Or, u"fallback").TakesMissing = true;
  builder.Method(u"fn", u"call", CallFunction, u"args...");
  builder.Method(u"bool", u"not", Not, u"");
  builder.Method(u"error", u"is", ErrorIs, u"type");
  builder.Method(u"error", u"chain", ErrorChain, u"");
}

}  // namespace Wendril::Core
